/*
 * Holds, as one text, the Python helper that a session writes to its private folder and runs as a
 * separate process. The helper connects to a LibreOffice listening on the pipe named by its first
 * argument, retrying every 0.1 s until the second argument's seconds (60 when none is given) have
 * passed. It then prints one "ready" line. After that it answers each non-empty JSON line on stdin
 * with one JSON line on stdout, flushed at once, so that the reader on the other end never waits
 * on buffered output. A "quit" request ends the loop after asking LibreOffice to terminate.
 */
#include "office/LibreOfficeScript.h"

namespace quorvex::office {

// The helper LibreOffice is driven through; written to the session's private folder at its start.
const char* libreOfficeScript() {
    // Writer requests count hits with findAll, then either replace every hit or set the first
    // found range. Calc requests go through each sheet's text cells with replace_in, which folds
    // case only per character that stays one character, so positions in the folded text index the
    // original text. A single replacement still counts every hit: replace_in("aXa", "a", "b",
    // False, False) returns ("bXa", 2). Nothing is stored under "show" or without hits. A document
    // is always closed in finally. store keeps the filter the document was read with, and uses the
    // request's "filter" only when none is known. An open failure answers with "load": true.
    return R"PY(
# Drives a headless LibreOffice for Quorvex: one JSON request per line on stdin, one JSON reply
# per line on stdout. Started with the pipe name LibreOffice accepts connections on.
import json
import sys
import time

import uno
from com.sun.star.beans import PropertyValue

STRING_CELLS = 4  # com.sun.star.sheet.CellFlags.STRING


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def connect(pipe, seconds):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    deadline = time.time() + seconds
    while True:
        try:
            ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            return ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        except Exception:
            if time.time() > deadline:
                raise
            time.sleep(0.1)


def fold(text):
    # Upper case per character, where that keeps it one character, so that positions stay.
    return "".join(c.upper() if len(c.upper()) == 1 else c for c in text)


def replace_in(text, find, repl, ignore_case, replace_all):
    hay = fold(text) if ignore_case else text
    needle = fold(find) if ignore_case else find
    out, pos, hits = [], 0, 0
    while True:
        i = hay.find(needle, pos)
        if i < 0:
            break
        hits += 1
        out.append(text[pos:i])
        out.append(repl)
        pos = i + len(needle)
        if not replace_all:
            break
    out.append(text[pos:])
    # Every hit counts, also those a single replacement leaves.
    if not replace_all and hits:
        rest = hay[pos:]
        i = rest.find(needle)
        while i >= 0:
            hits += 1
            i = rest.find(needle, i + len(needle))
    return "".join(out), hits


def load(desktop, path):
    try:
        doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0,
                                           (prop("Hidden", True), prop("MacroExecutionMode", 0)))
    except Exception as e:
        raise LoadError(getattr(e, "Message", "") or str(e))
    if doc is None:
        raise LoadError("the document could not be opened")
    return doc


class LoadError(Exception):
    pass


def store(doc, req):
    # In the format the document was read in (a .doc may hold RTF, for one).
    loaded = [a.Value for a in doc.getArgs() if a.Name == "FilterName"]
    name = loaded[0] if loaded and loaded[0] else req["filter"]
    doc.storeToURL(uno.systemPathToFileUrl(req["out"]), (prop("FilterName", name), prop("Overwrite", True)))


def writer(desktop, req):
    doc = load(desktop, req["in"])
    try:
        search = doc.createReplaceDescriptor()
        search.SearchString = req["find"]
        search.ReplaceString = req["replace"]
        search.SearchCaseSensitive = req["matchCase"]
        search.SearchRegularExpression = False
        search.SearchWords = False
        search.SearchSimilarity = False
        hits = doc.findAll(search).getCount()
        saved = False
        if hits and not req["show"]:
            if req["all"]:
                doc.replaceAll(search)
            else:
                doc.findFirst(search).setString(req["replace"])
            store(doc, req)
            saved = True
        return {"ok": True, "hits": hits, "saved": saved}
    finally:
        doc.close(True)


def calc(desktop, req):
    doc = load(desktop, req["in"])
    try:
        hits = 0
        sheets = doc.Sheets
        for i in range(sheets.Count):
            cells = sheets.getByIndex(i).queryContentCells(STRING_CELLS).getCells().createEnumeration()
            while cells.hasMoreElements():
                cell = cells.nextElement()
                text = cell.getString()
                new, n = replace_in(text, req["find"], req["replace"], not req["matchCase"], req["all"])
                if n:
                    hits += n
                    if not req["show"]:
                        cell.setString(new)
        saved = False
        if hits and not req["show"]:
            store(doc, req)
            saved = True
        return {"ok": True, "hits": hits, "saved": saved}
    finally:
        doc.close(True)


def main():
    desktop = connect(sys.argv[1], float(sys.argv[2]) if len(sys.argv) > 2 else 60)
    print(json.dumps({"ok": True, "ready": True}), flush=True)
    for line in sys.stdin:
        if not line.strip():
            continue
        req = json.loads(line)
        if req.get("op") == "quit":
            try:
                desktop.terminate()
            except Exception:
                pass
            print(json.dumps({"ok": True}), flush=True)
            return
        try:
            reply = (writer if req["op"] == "writer" else calc)(desktop, req)
        except LoadError as e:
            reply = {"ok": False, "load": True, "error": str(e)}
        except Exception as e:
            message = getattr(e, "Message", "") or str(e) or type(e).__name__
            reply = {"ok": False, "error": message}
        print(json.dumps(reply), flush=True)


main()
)PY";
}

} // namespace quorvex::office
