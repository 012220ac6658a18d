#include "TokenFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t MaxBytes = 4096;
// Short enough to be tried through, or a word someone chose.
constexpr std::size_t MinLength = 16;

struct Fd {
    int Value = -1;
    ~Fd() {
        if (Value >= 0)
            ::close(Value);
    }
};

std::string Octal(mode_t mode) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04o", static_cast<unsigned>(mode & 07777));
    return buf;
}

} // namespace

bool ReadTokenFile(const std::string& path, std::string& token, std::string& error) {
    Fd fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)};
    if (fd.Value < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // The checks look at the file that was opened, not at what the name points to later.
    struct stat st {};
    if (::fstat(fd.Value, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
        return false;
    }
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        error = path + " can be read or written by other users (mode " + Octal(st.st_mode) +
                "); let its owner alone read it: chmod 600 " + path;
        return false;
    }
    std::string text(MaxBytes + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd.Value, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = path + ": " + std::strerror(errno);
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got > MaxBytes) {
        error = path + ": a token is at most " + std::to_string(MaxBytes) + " bytes";
        return false;
    }
    text.resize(got);
    const std::size_t lineEnd = text.find('\n');
    std::string line = text.substr(0, lineEnd);
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!line.empty() && space(line.back()))
        line.pop_back();
    std::size_t lead = 0;
    while (lead < line.size() && space(line[lead]))
        ++lead;
    line.erase(0, lead);
    if (line.empty()) {
        error = path + ": holds no token on its first line";
        return false;
    }
    for (unsigned char c : line) {
        if (c < 0x21 || c > 0x7E) {
            error = path + ": a token is printable ASCII without spaces";
            return false;
        }
    }
    if (line.size() < MinLength) {
        error = path + ": a token of " + std::to_string(line.size()) +
                " characters is too easily guessed; it takes at least " + std::to_string(MinLength) +
                ", e.g. head -c 24 /dev/urandom | base64 > " + path;
        return false;
    }
    token = std::move(line);
    return true;
}
