// -f FILE: a script of device commands, one a line, over one connection.
// Each line waits for the device as it would alone; the first that fails
// ends the script with its own exit status, its messages marked "line N: ".

#include "Batch.h"

#include <algorithm>
#include <memory>

#include "DeviceArgs.h"
#include "DeviceSteps.h"
#include "FailureNotes.h"
#include "TextInput.h"

namespace {

constexpr std::size_t MaxBatchBytes = 1 << 20;

const char* const BatchCommands = "set, recall, store, eq-import, info, diff, read-all, copy, send-set";

struct BatchLine {
    int Number = 0;
    std::string Command;
    std::unique_ptr<DeviceStep> Step; // null when the line is wrong
    std::string Error;                // then: why
};

// What a line wrote, passed on once it has ended: its messages marked with
// its number, the frames of --trace as they are.
void PassOn(int number, CtlIo& line, CtlIo& io) {
    io.Out += line.Out;
    const std::string mark = "line " + std::to_string(number) + ": ";
    std::size_t at = 0;
    const std::string& err = line.Err;
    while (at < err.size()) {
        std::size_t end = err.find('\n', at);
        end = end == std::string::npos ? err.size() : end + 1;
        const std::string_view text(err.data() + at, end - at);
        const std::string_view own = "qb760ctl: ";
        if (number == 0 || text.starts_with("> ") || text.starts_with("< "))
            io.Err += text;
        else if (text.starts_with(own))
            io.Err += std::string(own) + mark + std::string(text.substr(own.size()));
        else
            io.Err += mark + std::string(text);
        at = end;
    }
    line.Out.clear();
    line.Err.clear();
}

BatchLine ReadLine(int number, const std::vector<std::string>& words, const CtlOptions& options, bool link) {
    BatchLine line;
    line.Number = number;
    line.Command = words[0];
    if (!IsBatchCommand(line.Command)) {
        line.Error = line.Command + " is not a command of -f (" + BatchCommands + ")";
        return line;
    }
    bool json = options.Json;
    std::vector<std::string> rest;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "--json") {
            json = true;
        } else if (words[i] == "--tick-ms" || words[i] == "--reconnect-port" || words[i] == "--trace") {
            line.Error = words[i] + " goes before -f: one link serves every line";
            return line;
        } else {
            rest.push_back(words[i]);
        }
    }
    DeviceArgs args;
    line.Step = MakeDeviceStep(line.Command, rest, link, json, args, line.Error);
    if (line.Step && line.Step->NeedsLink() && !link) {
        line.Step.reset();
        line.Error = line.Command + " needs a LINK before -f: --tcp, --serial, --usb or --demo";
    }
    return line;
}

// Every line that is not blank or a comment, read before anything runs; a
// wrong line is said at its turn, after the lines before it have run.
bool ReadScript(const std::string& text, const CtlOptions& options, bool link, std::vector<BatchLine>& lines,
                CtlIo& io) {
    int number = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string_view raw(text.data() + at, end - at);
        at = end + 1;
        ++number;
        if (raw.ends_with('\r'))
            raw.remove_suffix(1);
        std::vector<std::string> words;
        std::string error;
        if (!SplitWords(raw, words, error)) {
            BatchLine wrong;
            wrong.Number = number;
            wrong.Error = error;
            lines.push_back(std::move(wrong));
            continue;
        }
        if (!words.empty())
            lines.push_back(ReadLine(number, words, options, link));
    }
    if (lines.empty()) {
        io.Err += "qb760ctl: " + options.Batch + " holds no command\n";
        return false;
    }
    return true;
}

// A line that fails with no message of its own (a diff that found
// differences) still says what stopped the script.
int Ended(const BatchLine& line, int status, CtlIo& lineIo) {
    if (status != ExitOk && lineIo.Err.empty())
        lineIo.Err += "qb760ctl: " + line.Step->Outcome(status) + "\n";
    return status;
}

// The lines with no device to wait for (diffs of files, eq-import into a file).
int RunWithoutLink(std::vector<BatchLine>& lines, std::size_t count, CtlIo& io) {
    CtlIo lineIo;
    for (std::size_t i = 0; i < count; ++i) {
        BatchLine& line = lines[i];
        int status = line.Step->Prepare(lineIo);
        if (status == ExitOk)
            status = line.Step->Start(nullptr, lineIo);
        if (status == ExitOk)
            status = Ended(line, line.Step->Report(nullptr, lineIo), lineIo);
        PassOn(line.Number, lineIo, io);
        if (status != ExitOk)
            return status;
    }
    return ExitOk;
}

int RunOnLink(const CtlOptions& options, std::vector<BatchLine>& lines, std::size_t count, CtlIo& io) {
    DeviceArgs args;
    DeviceTarget target;
    std::string error;
    if (!ParseDeviceArgs(options.Args, args, error) || !MakeTarget(options, args, target, error)) {
        io.Err += "qb760ctl: " + error + "\n";
        return ExitUsage;
    }
    const auto app = EnsureCoreApplication();
    CtlIo lineIo;
    DeviceRun run(target, options.Trace, lineIo);
    const bool keep = std::any_of(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(count),
                                  [](const BatchLine& l) { return l.Step->KeepsProgram(); });
    if (keep)
        run.SetConnectRead(ConnectRead::ProgramInUse);
    run.SetFailureNote([](const RunProgress& p) {
        return "-f: " + AcknowledgedText(p.ConnectAcknowledged, ConnectFrames) +
               "; the link failed while connecting, before the first line";
    });
    int current = 0; // the line whose turn it is; 0 while connecting
    std::vector<RunStep> steps;
    for (std::size_t i = 0; i < count; ++i) {
        BatchLine& line = lines[i];
        RunStep step = AsRunStep(*line.Step, run, lineIo, true);
        step.Start = [start = step.Start, &current, &line, &lineIo, &io] {
            PassOn(current, lineIo, io); // what came between two lines
            current = line.Number;
            return start();
        };
        step.Report = [report = step.Report, &line, &lineIo, &io] {
            const int status = Ended(line, report(), lineIo);
            if (status == ExitOk)
                PassOn(line.Number, lineIo, io);
            return status;
        };
        // A failure while connecting is no line's.
        step.Note = [note = step.Note, &current, &line](const RunProgress& p) {
            return current == line.Number ? note(p) : std::string();
        };
        steps.push_back(std::move(step));
    }
    const int status = run.Run(std::move(steps));
    PassOn(current, lineIo, io);
    return status;
}

} // namespace

bool SplitWords(std::string_view line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                word += c;
            continue;
        }
        if (quote == '"') {
            if (c == '"') {
                quote = 0;
            } else if (c == '\\' && i + 1 < line.size() &&
                       (line[i + 1] == '"' || line[i + 1] == '\\' || line[i + 1] == '$' ||
                        line[i + 1] == '`')) {
                word += line[++i];
            } else {
                word += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        if (c == '#' && !inWord)
            break;
        inWord = true;
        if (c == '\'' || c == '"')
            quote = c;
        else if (c == '\\' && i + 1 < line.size())
            word += line[++i];
        else
            word += c;
    }
    if (quote != 0) {
        error = std::string("a ") + (quote == '"' ? "double" : "single") + " quote is not closed";
        return false;
    }
    if (inWord)
        words.push_back(std::move(word));
    return true;
}

bool IsBatchCommand(const std::string& command) {
    return command == "set" || command == "recall" || command == "store" || command == "eq-import" ||
           command == "info" || command == "diff" || command == "read-all" || command == "copy" ||
           command == "send-set";
}

int RunBatch(const CtlOptions& options, CtlIo& io) {
    const bool link = !options.Tcp.empty() || !options.Serial.empty() || options.Usb || options.Demo;
    std::string text;
    if (!ReadTextInput(options.Batch, MaxBatchBytes, "a command file", text, io))
        return ExitFile;
    std::vector<BatchLine> lines;
    if (!ReadScript(text, options, link, lines, io))
        return ExitUsage;
    // The lines before the first wrong one run; the wrong one ends the script.
    const auto wrong = std::find_if(lines.begin(), lines.end(), [](const BatchLine& l) { return !l.Step; });
    const std::size_t count = static_cast<std::size_t>(wrong - lines.begin());
    const bool device =
        std::any_of(lines.begin(), wrong, [](const BatchLine& l) { return l.Step->NeedsLink(); });
    const int status = device ? RunOnLink(options, lines, count, io) : RunWithoutLink(lines, count, io);
    if (status != ExitOk || wrong == lines.end())
        return status;
    io.Err += "qb760ctl: line " + std::to_string(wrong->Number) + ": " + wrong->Error + "\n";
    return ExitUsage;
}
