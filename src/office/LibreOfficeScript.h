#pragma once

namespace quorvex::office {

// The Python helper that drives a headless LibreOffice through its bridge: it connects to the
// pipe given as its first argument (waiting up to the seconds of the second), then answers one
// JSON request per line on stdin with one JSON reply per line on stdout.
const char* libreOfficeScript();

} // namespace quorvex::office
