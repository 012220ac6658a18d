#pragma once

#include <string>

// Reads the service's token once, at start: the file's first line, without
// surrounding white space. Refused, with a sentence saying why, when the file
// is no regular file, is empty, can be read or written by anyone but its
// owner (the token opens every device to whoever knows it), or holds a token
// shorter than 16 characters.
bool ReadTokenFile(const std::string& path, std::string& token, std::string& error);
