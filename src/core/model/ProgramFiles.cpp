#include "ProgramFiles.h"

#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
FileResult Failure(std::string text, FileProblem problem) {
    return FileResult{false, std::move(text), problem, 0};
}

// A little more than a program file with short names.
constexpr std::size_t ProgramFileBytesHint = 2400;

FileResult CheckRead(const ArchiveReader& ar, const char* what) {
    if (!ar.Ok())
        return Failure(std::string("Not a valid ") + what + ": " + ar.ErrorText() + ".",
                       FileProblem::NotAProgramFile);
    FileResult r;
    r.ExtraBytes = ar.Remaining();
    return r;
}

std::string SystemError() {
    return std::strerror(errno);
}

// What a path names, for a refusal that says why.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

FileResult NotRegular(const std::string& path, mode_t mode) {
    return Failure(path + " is " + KindOf(mode) + ", not a program file.", FileProblem::NotAProgramFile);
}

FileResult TooLarge(const std::string& path) {
    return Failure(path + " is larger than any program file (at most " + std::to_string(MaxProgramFileBytes) +
                       " bytes).",
                   FileProblem::NotAProgramFile);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : Fd(fd) {}
    ~Descriptor() {
        if (Fd >= 0)
            ::close(Fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return Fd; }
    // Closes now, so that a failure to write the last bytes out is seen.
    bool Close() {
        const int fd = Fd;
        Fd = -1;
        return ::close(fd) == 0;
    }

private:
    int Fd;
};

// The file a path finally names, through any symbolic links; the path
// itself when it names nothing yet.
bool ResolveLinks(std::string& path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return false;
        target.resize(static_cast<std::size_t>(n));
        if (!target.empty() && target[0] != '/') {
            const std::size_t slash = path.rfind('/');
            if (slash != std::string::npos)
                target = path.substr(0, slash + 1) + target;
        }
        path = target;
    }
    errno = ELOOP;
    return false;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}
} // namespace

std::vector<std::uint8_t> EncodeProgram(const ImageStored& image) {
    ArchiveWriter ar(ProgramFileBytesHint);
    CAudio_Data::Write(ar, image);
    return ar.Take();
}

std::vector<std::uint8_t> EncodeProgramSet(const ProgramSetStored& set) {
    ArchiveWriter ar(ProgramCount * ProgramFileBytesHint);
    for (const ImageStored& image : set)
        CAudio_Data::Write(ar, image);
    return ar.Take();
}

std::vector<std::uint8_t> EncodeProgram(const CAudio_Data& image) {
    ArchiveWriter ar(ProgramFileBytesHint);
    image.Write(ar);
    return ar.Take();
}

std::vector<std::uint8_t> EncodeProgramSet(const ProgramImages& programs) {
    ArchiveWriter ar(ProgramCount * ProgramFileBytesHint);
    for (const CAudio_Data& image : programs)
        image.Write(ar);
    return ar.Take();
}

namespace {
// The first `count` images of the bytes, passed with every check of
// reading; the reader is where they end or holds the first error.
ArchiveReader Checked(std::span<const std::uint8_t> bytes, int count) {
    ArchiveReader check(bytes);
    for (int i = 0; i < count && check.Ok(); ++i)
        CAudio_Data::Skip(check);
    return check;
}

// Images read in place, each field once: the bytes are checked whole first,
// so that a bad file changes nothing and a good one needs no copy.
FileResult DecodeImages(std::span<const std::uint8_t> bytes, std::span<ImageStored> out, const char* what) {
    const ArchiveReader check = Checked(bytes, static_cast<int>(out.size()));
    if (!check.Ok())
        return CheckRead(check, what);
    ArchiveReader ar(bytes);
    for (ImageStored& image : out)
        CAudio_Data::Read(ar, image);
    return CheckRead(ar, what);
}
} // namespace

FileResult DecodeProgram(std::span<const std::uint8_t> bytes, ImageStored& out) {
    return DecodeImages(bytes, {&out, 1}, "program file");
}

FileResult DecodeProgramSet(std::span<const std::uint8_t> bytes, ProgramSetStored& out) {
    return DecodeImages(bytes, out, "program-set file");
}

FileResult LoadProgram(std::span<const std::uint8_t> bytes, CAudio_Data& image) {
    // Read once into room of its own, dropped when the bytes are bad.
    ImageStored stored;
    ArchiveReader ar(bytes);
    CAudio_Data::Read(ar, stored);
    FileResult r = CheckRead(ar, "program file");
    if (r.Ok)
        image.AssignStored(stored);
    return r;
}

FileResult LoadProgramSet(std::span<const std::uint8_t> bytes, ProgramImages& programs) {
    const ArchiveReader check = Checked(bytes, ProgramCount);
    if (!check.Ok())
        return CheckRead(check, "program-set file");
    // All six are good: each is read into the same room and assigned in turn.
    ImageStored stored;
    ArchiveReader ar(bytes);
    for (CAudio_Data& image : programs) {
        CAudio_Data::Read(ar, stored);
        image.AssignStored(stored);
    }
    return CheckRead(ar, "program-set file");
}

FileResult DecodeEitherFile(std::span<const std::uint8_t> bytes, ProgramSetStored& out, bool& isSet) {
    // Tried as a set first: a program file's reading stops after one image
    // and would take a set for a program with bytes left over. A failed
    // decode leaves `out` as it was.
    if (FileResult r = DecodeProgramSet(bytes, out); r.Ok) {
        isSet = true;
        return r;
    }
    FileResult r = DecodeProgram(bytes, out[0]);
    if (!r.Ok) {
        r.Error = "neither a program file nor a program-set file: " + r.Error.substr(r.Error.find(": ") + 2);
        return r;
    }
    isSet = false;
    return r;
}

FileResult ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    // Looked at before it is opened: opening a device or a pipe can wait or
    // have effects of its own.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return Failure("Cannot open " + path + ": " + SystemError() + ".", FileProblem::CannotOpen);
    if (!S_ISREG(st.st_mode))
        return NotRegular(path, st.st_mode);
    if (static_cast<std::uintmax_t>(st.st_size) > MaxProgramFileBytes)
        return TooLarge(path);
    // Not blocking: what was a file a moment ago may be a pipe by now.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0)
        return Failure("Cannot open " + path + ": " + SystemError() + ".", FileProblem::CannotOpen);
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return NotRegular(path, st.st_mode);
    std::vector<std::uint8_t> data(MaxProgramFileBytes + 1);
    std::size_t have = 0;
    while (have < data.size()) {
        const ssize_t n = ::read(fd.Get(), data.data() + have, data.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Failure("Cannot read " + path + ": " + SystemError() + ".", FileProblem::CannotOpen);
        if (n == 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    if (have > MaxProgramFileBytes)
        return TooLarge(path); // it grew while we read
    data.resize(have);
    bytes = std::move(data);
    return {};
}

FileResult WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    auto failed = [&path](const std::string& why) {
        return Failure("Cannot write " + path + ": " + why + ".", FileProblem::CannotWrite);
    };
    std::string target = path;
    if (!ResolveLinks(target))
        return failed(SystemError());
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists) {
        if (!S_ISREG(old.st_mode))
            return failed(std::string("it is ") + KindOf(old.st_mode) + " and was left as it is");
        // Write bits count even for a user who may write anything: read-only
        // means read-only.
        if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target.c_str(), W_OK) != 0)
            return failed("the file is read-only and was left as it is");
    }
    const std::size_t slash = target.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    // A fresh name that no file had: O_EXCL refuses any that exists.
    std::random_device seed;
    std::mt19937_64 random(static_cast<std::uint64_t>(seed()) << 32 | seed());
    std::string temp;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temp = folder + "/." + base + ".tmp" + std::to_string(random() % 1000000000);
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST)
            return failed(SystemError());
    }
    if (raw < 0)
        return failed("no temporary name was free");
    Descriptor fd(raw);
    auto abandon = [&](const std::string& why) {
        ::unlink(temp.c_str());
        return failed(why);
    };
    if (exists) {
        // The replacement is the same file to everyone who could use the old one.
        [[maybe_unused]] const int owned = ::fchown(fd.Get(), old.st_uid, old.st_gid);
        if (::fchmod(fd.Get(), old.st_mode & 07777) != 0)
            return abandon(SystemError());
    }
    if (!WriteAll(fd.Get(), bytes))
        return abandon(SystemError());
    // On disk before it takes the old file's place, so that a crash leaves
    // the old file or the whole new one.
    if (::fsync(fd.Get()) != 0)
        return abandon(SystemError());
    if (!fd.Close())
        return abandon("the data could not be written completely");
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return abandon(SystemError());
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0)
        ::fsync(dir.Get());
    return {};
}

FileResult LoadProgramFile(const std::string& path, CAudio_Data& image) {
    std::vector<std::uint8_t> bytes;
    FileResult r = ReadWholeFile(path, bytes);
    if (r.Ok)
        r = LoadProgram(bytes, image);
    return r;
}

FileResult SaveProgramFile(const std::string& path, const CAudio_Data& image) {
    return WriteFileAtomically(path, EncodeProgram(image));
}

FileResult LoadProgramSetFile(const std::string& path, ProgramImages& programs) {
    std::vector<std::uint8_t> bytes;
    FileResult r = ReadWholeFile(path, bytes);
    if (r.Ok)
        r = LoadProgramSet(bytes, programs);
    return r;
}

FileResult SaveProgramSetFile(const std::string& path, const ProgramImages& programs) {
    return WriteFileAtomically(path, EncodeProgramSet(programs));
}
