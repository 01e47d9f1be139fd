#pragma once
// One run of the outside tutorial parser "parse_tuto" for the tutorial editor's parse dialog: the checks of the
// program and its token file, the backup of the tutorial files, the program on a worker thread with a time
// limit, and the outcome, as the dialog's message, on the message thread.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace JuceVelmoraLib::TutoEditor
{
// Where the parser lies and where it writes. Folders end with '/'.
struct TutoParserPaths
{
    std::string parserFolder;
    std::string program;
    std::string tokenFile;
    std::string outputFolder;

    // The parser folder "Velmora/parse_tuto/" in the given data folder; the output folder
    // "gui_xml/tutorials/" of the resources folder.
    static TutoParserPaths In(const std::string& dataFolder, const std::string& resourcesFolder);
    // The same in the system's data folder and the resources folder found at start-up.
    static TutoParserPaths Default();
};

class TutoParserRun
{
public:
    struct Result
    {
        // Tutorial files were produced: the caller saves, reloads the catalogue and closes the dialog.
        bool produced = false;
        std::string message;
    };
    using Done = std::function<void(const Result&)>;

    static constexpr std::chrono::milliseconds kDefaultTimeLimit {120000};

    // backup moves the current tutorial files aside; it runs once the checks have passed, before the parser.
    TutoParserRun(TutoParserPaths paths, std::function<void()> backup,
                  std::chrono::milliseconds timeLimit = kDefaultTimeLimit);
    // Stops a running parser and waits for its worker; its result is then never delivered.
    ~TutoParserRun();
    TutoParserRun(const TutoParserRun&) = delete;
    TutoParserRun& operator=(const TutoParserRun&) = delete;

    // On the message thread. When a check fails (or a run is still going), nothing is started, refusal holds
    // the dialog's message and the answer is false. Otherwise the parser starts and done receives the result
    // later on the message thread, never from within this call.
    bool Start(const std::string& tutoId, Done done, Result& refusal);
    bool IsRunning() const;

private:
    struct Shared;
    TutoParserPaths mPaths;
    std::function<void()> mBackup;
    std::chrono::milliseconds mTimeLimit;
    std::shared_ptr<Shared> mShared;
};
} // namespace JuceVelmoraLib::TutoEditor
