#pragma once

#include <string>

namespace pillars {

// Whether `host`, as parseUrlParts gives it back, is this machine:
// localhost, ::1, or 127.0.0.0/8 written as four decimal numbers.
bool isThisMachine(std::string host);

// Whether `url` is a plain http:// address of this machine: the one kind of
// plain http:// the game takes (for tests and local servers), since anyone
// on the way could read or change what goes over it to another machine.
bool isPlainHttpToThisMachine(const std::string& url);

}  // namespace pillars
