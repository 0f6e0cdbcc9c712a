#pragma once

#include "support/TempDir.h"

#include <QFile>
#include <QString>

namespace quorvex::test {

// A client with WinSCP's command line: keeps a copy of the script and its mode, writes one
// "Transfer done:" per put line less STANDIN_MISSING, and exits with STANDIN_EXIT.
inline const char* const kStandIn = R"(#!/bin/sh
for a in "$@"; do
  case "$a" in
    /script=*) script="${a#/script=}" ;;
    /log=*) log="${a#/log=}" ;;
  esac
done
here=$(dirname "$0")
cp "$script" "$here/seen-script"
stat -c %a "$script" > "$here/seen-mode"
stat -c %a "$log" >> "$here/seen-mode"
puts=$(grep -c '^put' "$script")
n=$((puts - ${STANDIN_MISSING:-0}))
i=0
echo ". 2024-01-01 Connecting" > "$log"
while [ $i -lt $n ]; do echo "> 2024-01-01 Transfer done: 'file$i'" >> "$log"; i=$((i+1)); done
[ -n "$STANDIN_ERROR" ] && echo "< 2024-01-01 $STANDIN_ERROR" >> "$log"
[ -n "$STANDIN_SLEEP" ] && sleep "$STANDIN_SLEEP"
exit ${STANDIN_EXIT:-0}
)";

// Writes the stand-in as an executable into `dir` and returns its path.
inline QString writeStandInClient(const TempDir& dir) {
    const QString path = dir.write("winscp-standin", kStandIn);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace quorvex::test
