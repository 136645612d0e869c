// What the engine has learnt about the line since the transport was last
// registered: whether it has ever answered a read.
//
// A line that echoes (a loopback plug, an adapter with local echo) returns
// each request byte for byte. A read's echo can never pass for its reply,
// which carries value digits, so a line that has answered a read does not
// echo. A small write's echo, though, has the very length and form of its
// acknowledgement, and a module that acknowledges with a lower-case "w" and
// the value written sends exactly the request back. Such a reply therefore
// counts as the module's only on a line that has answered a read; before
// that, the engine reads the module's type to find out, and without an
// answer the write's reply is taken for an echo and the module for silent.
#pragma once

namespace hvx {

bool LineHasAnsweredRead();
void NoteReadAnswered();

}  // namespace hvx
