// Images read in place and checked whole before they are kept, and images
// written straight from the device image's records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Audio_Data.h"
#include "ProgramFiles.h"

namespace {

// Every stored field away from its default, each with a value of its own
// within the ranges a load keeps, so that two fields of one width swapped by
// a writer would show. Channel numbers and group codes are the records' own.
ImageStored EveryFieldSet(int seed) {
    ImageStored s;
    int v = seed * 100;
    const auto next = [&v] { return ++v; };
    s.ImageTag = 1000 + seed;
    s.ProgramName = "Program " + std::to_string(seed);
    const auto filters = [&](CEQ::StoredFilters& eq) {
        for (int k = 0; k < CEQ::FilterCount; ++k) {
            FilterFields& f = eq[static_cast<std::size_t>(k)];
            f.Type =
                k < CEQ::BandCount ? 0 : (k == CEQ::HighPassIndex ? CFilter::HighPass : CFilter::LowPass);
            f.Freq = 100 + next();
            f.SentFreq = 3000 + next();
            f.Gain = -0.25 * next() / 100;
            f.Bypass = 0;
            f.Bandwidth = 0.01 * (next() % 200) + 0.1;
            f.XoverType = (seed + k) % 3;
            f.Slope = k < CEQ::BandCount ? 1 : 2;
            f.BandIndex = k < CEQ::BandCount ? k : 6;
        }
    };
    for (std::size_t i = 0; i < s.Inputs.size(); ++i) {
        InStored& in = s.Inputs[i];
        const int c = seed * 2 + static_cast<int>(i);
        in.Name = "In " + std::to_string(c);
        in.ReservedA = next() * 1000;
        in.On = c % 2;
        in.Polarity = (c / 2) % 2;
        in.DeviceFlag = (c / 4) % 2;
        in.ChannelNumber = static_cast<int>(i);
        in.Delay = next();
        in.Gain = next() % 500;
        in.DeviceByte = next() % 256;
        in.ReservedB = -next();
        in.GateThreshold = next() % 100;
        in.GateAttack = next() % 100 + 1;
        in.GateRelease = 1 + c % 4;
        filters(in.Eq);
    }
    for (std::size_t i = 0; i < s.Outputs.size(); ++i) {
        OutStored& out = s.Outputs[i];
        const int c = seed * 4 + static_cast<int>(i);
        out.Name = "Out " + std::to_string(c);
        out.ReservedA = next() * 1000;
        out.On = c % 2;
        out.Polarity = (c / 2) % 2;
        out.Source = c % 3;
        out.ChannelNumber = 2 + static_cast<int>(i);
        out.Gain = next() % 500;
        out.Delay = next();
        out.ReservedB = -next();
        out.LimThreshold = next() % 400;
        out.LimAttack = next() % 100 + 1;
        out.LimRelease = 1 + c % 4;
        filters(out.Eq);
    }
    return s;
}

ProgramImages EverySet() {
    ProgramImages programs;
    for (int i = 0; i < ProgramCount; ++i)
        programs[static_cast<std::size_t>(i)].AssignStored(EveryFieldSet(i + 1));
    return programs;
}

ProgramSetStored StoredOf(const ProgramImages& programs) {
    ProgramSetStored s;
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = programs[i].Stored();
    return s;
}

TEST(ProgramReadingTest, ImagesWriteTheBytesOfTheirStoredFields) {
    const ProgramImages programs = EverySet();
    EXPECT_EQ(EncodeProgram(programs[2]), EncodeProgram(programs[2].Stored()));
    EXPECT_EQ(EncodeProgramSet(programs), EncodeProgramSet(StoredOf(programs)));
    EXPECT_EQ(EncodeProgramSet(ProgramImages{}).size(), 13968u);
    for (int i = 0; i < ProgramCount; ++i)
        EXPECT_EQ(programs[static_cast<std::size_t>(i)].Stored(), EveryFieldSet(i + 1))
            << "kept as set: " << i;
}

// The check before a load passes each record's fixed part in one step.
TEST(ProgramReadingTest, ARecordTakesItsNameAndItsFixedPart) {
    const ProgramImages programs = EverySet();
    ArchiveWriter in;
    programs[1].Input(1).Write(in);
    EXPECT_EQ(in.Bytes().size(), 1 + programs[1].Input(1).Name().size() + CAudio_InData::FixedBytes);
    ArchiveWriter out;
    programs[1].Output(3).Write(out);
    EXPECT_EQ(out.Bytes().size(), 1 + programs[1].Output(3).Name().size() + CAudio_OutData::FixedBytes);
}

// Damaged variants of one image: cut anywhere, a record's name claiming more
// than is left (the rest read out of step), a 16-bit name that the device
// cannot take.
std::vector<std::vector<std::uint8_t>> Damaged() {
    ImageStored s = EveryFieldSet(3);
    s.ProgramName = std::string(300, 'p'); // the 16-bit length form
    const std::vector<std::uint8_t> good = EncodeProgram(s);
    std::vector<std::vector<std::uint8_t>> all;
    for (std::size_t cut = 0; cut < good.size(); ++cut)
        all.emplace_back(good.begin(), good.begin() + static_cast<long>(cut));
    const std::size_t firstInput = 4 + 3 + s.ProgramName.size();
    std::vector<std::uint8_t> outOfStep = good;
    outOfStep[firstInput] = 200;
    all.push_back(outOfStep);
    std::vector<std::uint8_t> wide = good;
    const std::vector<std::uint8_t> name = {0xFF, 0xFE, 0xFF, 2, 'a', 0, 0x2D, 0x4E};
    wide.erase(wide.begin() + static_cast<long>(firstInput));
    wide.insert(wide.begin() + static_cast<long>(firstInput), name.begin(), name.end());
    all.push_back(wide);
    all.push_back(good);
    return all;
}

// Passing an image ends where reading it ends, with the same error: the
// check before a load stands for the load.
TEST(ProgramReadingTest, PassingAnImageEndsAsReadingItDoes) {
    for (const std::vector<std::uint8_t>& bytes : Damaged()) {
        ArchiveReader read(bytes);
        ImageStored s;
        CAudio_Data::Read(read, s);
        ArchiveReader passed(bytes);
        CAudio_Data::Skip(passed);
        ASSERT_EQ(passed.Ok(), read.Ok()) << bytes.size();
        ASSERT_EQ(passed.ErrorText(), read.ErrorText()) << bytes.size();
        ASSERT_EQ(passed.Position(), read.Position()) << bytes.size();
    }
}

// A set that fails anywhere, even in its sixth image, changes nothing: not
// the decoded set, not the six images, not the set that "either kind" fills.
TEST(ProgramReadingTest, ASetThatFailsLateChangesNothing) {
    const ProgramImages before = EverySet();
    const std::vector<std::uint8_t> good = EncodeProgramSet(ProgramImages{});
    const std::size_t last = good.size() - 2328; // the sixth image
    std::vector<std::uint8_t> badName = good;
    badName[last + 4] = 0xFF;
    badName[last + 5] = 0xFE;
    badName[last + 6] = 0xFF;
    badName[last + 7] = 1;
    badName[last + 8] = 0x00;
    badName[last + 9] = 0x01;
    const struct {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        const char* Error;
    } cases[] = {
        {"cut in the last field",
         {good.begin(), good.end() - 3},
         "Not a valid program-set file: the file ends early (4-byte value at byte 13964)."},
        {"cut in the first image",
         {good.begin(), good.begin() + 1000},
         "Not a valid program-set file: the file ends early (4-byte value at byte 998)."},
        {"sixth name with no single-byte form", badName,
         "Not a valid program-set file: the name at byte 11644 holds the character U+0100, which has no "
         "single-byte form for the device."},
    };
    for (const auto& c : cases) {
        ProgramSetStored decoded = StoredOf(before);
        const FileResult d = DecodeProgramSet(c.Bytes, decoded);
        EXPECT_FALSE(d.Ok) << c.Name;
        EXPECT_EQ(d.Error, c.Error) << c.Name;
        EXPECT_EQ(decoded, StoredOf(before)) << c.Name;

        ProgramImages programs = before;
        const FileResult l = LoadProgramSet(c.Bytes, programs);
        EXPECT_FALSE(l.Ok) << c.Name;
        EXPECT_EQ(l.Error, c.Error) << c.Name;
        EXPECT_EQ(EncodeProgramSet(programs), EncodeProgramSet(before)) << c.Name;

        ProgramSetStored either = StoredOf(before);
        bool isSet = true;
        const FileResult e = DecodeEitherFile(c.Bytes, either, isSet);
        // Bytes that begin with a whole image are a program file with bytes
        // left over: only its entry changes.
        for (std::size_t i = e.Ok ? 1 : 0; i < either.size(); ++i)
            EXPECT_EQ(either[i], before[i].Stored()) << c.Name << " " << i;
    }
}

} // namespace
