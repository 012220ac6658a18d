// Program files as users have them: extra bytes, 16-bit names, things that
// are not files, and targets that must be respected when storing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "Audio_Data.h"
#include "ProgramFiles.h"

namespace {
namespace fs = std::filesystem;

CAudio_Data Sample() {
    CAudio_Data image;
    image.SetProgramName("Live");
    image.Output(2).SetGain(333);
    image.Input(1).SetName("Mic 2");
    image.ClearAllMarks();
    return image;
}

// The sample with its program name written in 16-bit characters, as a
// program that keeps its texts that way stores it: 0xFF, 0xFFFE, the length
// in characters, then the characters.
std::vector<std::uint8_t> WideNamed(const std::u16string& name) {
    CAudio_Data image = Sample();
    image.SetProgramName("");
    std::vector<std::uint8_t> bytes = EncodeProgram(image.Stored());
    std::vector<std::uint8_t> wide = {0xFF, 0xFE, 0xFF, static_cast<std::uint8_t>(name.size())};
    for (char16_t c : name) {
        wide.push_back(static_cast<std::uint8_t>(c & 0xFF));
        wide.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    bytes.erase(bytes.begin() + 4); // the empty name's length byte
    bytes.insert(bytes.begin() + 4, wide.begin(), wide.end());
    return bytes;
}

std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> a, std::initializer_list<std::uint8_t> b) {
    a.insert(a.end(), b);
    return a;
}

class FileCases : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("qb760-cases-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override {
        fs::permissions(Dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(Dir);
    }
    std::string Path(const std::string& name) const { return (Dir / name).string(); }
    void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        std::ofstream(Path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<std::uint8_t> Get(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::size_t Entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(Dir), {}));
    }
    fs::path Dir;
};

struct LoadCase {
    const char* Name;
    std::vector<std::uint8_t> (*Make)();
    bool Loads;
    std::string ProgramName; // when it loads
    std::size_t ExtraBytes;
    const char* ErrorPart; // when it does not
    friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.Name; }
};

const LoadCase LoadCases[] = {
    {"bytes after the last record",
     [] {
         return Concat(EncodeProgram(Sample().Stored()), {1, 2, 3, 0});
     },
     true, "Live", 4, ""},
    {"16-bit name of single-byte characters", [] { return WideNamed(u"Hall \u00E9"); }, true, "Hall \xE9", 0,
     ""},
    {"16-bit name with bytes after the last record", [] { return Concat(WideNamed(u"Wide"), {0}); }, true,
     "Wide", 1, ""},
    {"16-bit name with a character the device cannot take", [] { return WideNamed(u"Saal \u4E2D"); }, false,
     "", 0, "U+4E2D"},
    {"larger than any program file", [] { return std::vector<std::uint8_t>(MaxProgramFileBytes + 1, 0); },
     false, "", 0, "larger than any program file"},
    {"empty", [] { return std::vector<std::uint8_t>{}; }, false, "", 0, "ends early"},
};

class LoadCaseTest : public FileCases, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadCaseTest, LoadsAsReadOrChangesNothing) {
    const LoadCase& c = GetParam();
    Put("case.dat", c.Make());
    CAudio_Data image;
    image.Output(0).SetGain(111);
    const ImageStored before = image.Stored();
    const FileResult r = LoadProgramFile(Path("case.dat"), image);
    ASSERT_EQ(r.Ok, c.Loads) << r.Error;
    if (c.Loads) {
        EXPECT_EQ(image.ProgramName(), c.ProgramName);
        EXPECT_EQ(image.Output(2).Gain(), 333);
        EXPECT_EQ(image.Input(1).Name(), "Mic 2");
        EXPECT_EQ(r.ExtraBytes, c.ExtraBytes);
    } else {
        EXPECT_NE(r.Error.find(c.ErrorPart), std::string::npos) << r.Error;
        EXPECT_EQ(image.Stored(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LoadCaseTest, ::testing::ValuesIn(LoadCases),
                         [](const ::testing::TestParamInfo<LoadCase>& info) {
                             std::string name;
                             for (const char* p = info.param.Name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST_F(FileCases, AProgramSetWithBytesAfterItLoadsAndEitherKindIsToldApart) {
    ProgramImages set;
    set[5] = Sample();
    ProgramSetStored stored;
    for (int p = 0; p < ProgramCount; ++p)
        stored[static_cast<std::size_t>(p)] = set[static_cast<std::size_t>(p)].Stored();
    Put("set.dia", Concat(EncodeProgramSet(stored), {9, 9}));
    ProgramImages loaded;
    const FileResult r = LoadProgramSetFile(Path("set.dia"), loaded);
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.ExtraBytes, 2u);
    EXPECT_EQ(loaded[5].Stored(), Sample().Stored());

    ProgramSetStored either;
    bool isSet = false;
    ASSERT_TRUE(DecodeEitherFile(Get(Path("set.dia")), either, isSet).Ok);
    EXPECT_TRUE(isSet) << "a set is not a program with bytes left over";
    ASSERT_TRUE(DecodeEitherFile(Concat(EncodeProgram(Sample().Stored()), {7}), either, isSet).Ok);
    EXPECT_FALSE(isSet);
    EXPECT_EQ(either[0], Sample().Stored());
}

// Devices, pipes and folders are refused before anything is read: a FIFO
// with no writer would otherwise wait for ever, /dev/zero never end.
TEST_F(FileCases, WhatCannotBeAProgramFileIsRefusedWithoutReading) {
    ASSERT_EQ(::mkfifo(Path("pipe.dat").c_str(), 0600), 0);
    fs::create_directories(Dir / "folder.dat");
    const struct {
        std::string Path;
        const char* Kind;
    } cases[] = {{"/dev/zero", "a device"}, {Path("pipe.dat"), "a pipe"}, {Path("folder.dat"), "a folder"}};
    for (const auto& c : cases) {
        CAudio_Data image = Sample();
        const FileResult r = LoadProgramFile(c.Path, image);
        EXPECT_FALSE(r.Ok) << c.Path;
        EXPECT_EQ(r.Problem, FileProblem::NotAProgramFile) << c.Path;
        EXPECT_NE(r.Error.find(c.Kind), std::string::npos) << r.Error;
        EXPECT_EQ(image.Stored(), Sample().Stored());
    }
    CAudio_Data image;
    EXPECT_EQ(LoadProgramFile(Path("missing.dat"), image).Problem, FileProblem::CannotOpen);
}

TEST_F(FileCases, AReadOnlyTargetIsLeftAsItWas) {
    const CAudio_Data old;
    ASSERT_TRUE(SaveProgramFile(Path("locked.dat"), old).Ok);
    fs::permissions(Path("locked.dat"), fs::perms::owner_read | fs::perms::group_read);
    const FileResult r = SaveProgramFile(Path("locked.dat"), Sample());
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Problem, FileProblem::CannotWrite);
    EXPECT_NE(r.Error.find("read-only"), std::string::npos) << r.Error;
    EXPECT_EQ(Get(Path("locked.dat")), EncodeProgram(old.Stored()));
    EXPECT_EQ(fs::status(Path("locked.dat")).permissions(), fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(Entries(), 1u) << "no temporary file stays behind";
}

TEST_F(FileCases, ASymbolicLinkIsWrittenThroughAndStaysALink) {
    fs::create_directories(Dir / "store");
    ASSERT_TRUE(SaveProgramFile(Path("store/real.dat"), CAudio_Data()).Ok);
    fs::create_symlink("store/real.dat", Dir / "link.dat");
    fs::create_symlink(Dir / "store" / "new.dat", Dir / "dangling.dat");
    ASSERT_TRUE(SaveProgramFile(Path("link.dat"), Sample()).Ok);
    ASSERT_TRUE(SaveProgramFile(Path("dangling.dat"), Sample()).Ok);
    EXPECT_TRUE(fs::is_symlink(Dir / "link.dat"));
    EXPECT_TRUE(fs::is_symlink(Dir / "dangling.dat"));
    EXPECT_EQ(Get(Path("store/real.dat")), EncodeProgram(Sample().Stored()));
    EXPECT_EQ(Get(Path("store/new.dat")), EncodeProgram(Sample().Stored()));
    EXPECT_EQ(Entries(), 3u);
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(Dir / "store"), {})), 2u);
}

TEST_F(FileCases, AReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask) {
    ASSERT_TRUE(SaveProgramFile(Path("shared.dat"), CAudio_Data()).Ok);
    const fs::perms shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::group_write | fs::perms::others_read;
    fs::permissions(Path("shared.dat"), shared);
    ASSERT_TRUE(SaveProgramFile(Path("shared.dat"), Sample()).Ok);
    EXPECT_EQ(fs::status(Path("shared.dat")).permissions(), shared);
    EXPECT_EQ(Get(Path("shared.dat")), EncodeProgram(Sample().Stored()));

    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_TRUE(SaveProgramFile(Path("fresh.dat"), Sample()).Ok);
    EXPECT_EQ(static_cast<unsigned>(fs::status(Path("fresh.dat")).permissions()), 0666u & ~mask)
        << "not the private mode of a temporary file";
}

} // namespace
