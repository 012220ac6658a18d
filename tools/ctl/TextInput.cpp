#include "TextInput.h"

#include <fstream>
#include <iostream>

bool ReadTextInput(const std::string& path, std::size_t maxBytes, std::string_view what, std::string& text,
                   CtlIo& io) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (path != "-") {
        file.open(path, std::ios::binary);
        if (!file) {
            io.Err += "qb760ctl: cannot open " + path + "\n";
            return false;
        }
        in = &file;
    }
    text.clear();
    char buffer[4096];
    while (in->read(buffer, sizeof buffer) || in->gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in->gcount()));
        if (text.size() > maxBytes) {
            io.Err += "qb760ctl: " + path + " is too long for " + std::string(what) + "\n";
            return false;
        }
    }
    if (in->bad()) {
        io.Err += "qb760ctl: cannot read " + path + "\n";
        return false;
    }
    return true;
}
