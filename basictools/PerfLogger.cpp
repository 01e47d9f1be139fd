/*
 * Collects durations per named column in measure sets, while a background thread periodically
 * prints their average, minimum, maximum and an optional histogram. Settings are read once, when
 * the logger is constructed, from the environment first and log.conf second. Each set keeps two
 * halves of counters: AddMeasure writes to the half that the shared mBufferIndex selects, and the
 * thread clears the other half, flips the index and reports the half just retired. The registry
 * mutex guards the list of sets during creation, release, flipping and printing; AddMeasure takes
 * no lock.
 */
#include "basictools/PerfLogger.h"

#include "basictools/CLog.h"
#include "basictools/ModulePaths.h"
#include "basictools/Resources.h"
#include "basictools/ThreadName.h"
#include "platform/Clock.h"
#include "platform/Console.h"

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <limits>
#include <sstream>

namespace Velmora
{
namespace
{
std::mutex gSourceMutex;
PerfLogger::Lookup gTestSource;

const char* UnitText(uint8_t unit)
{
    switch (unit)
    {
    case 0: return "ns";
    case 2: return "ms";
    default: return "us";
    }
}

// A duration in nanoseconds in the set's unit (integer divisions).
int64_t ToUnit(int64_t ns, uint8_t unit)
{
    // Unit 1 divides once and unit 2 twice, so 2500000 ns becomes 2500 us or 2 ms.
    for (uint8_t i = 0; i < unit && i < 2; ++i)
        ns /= 1000;
    return ns;
}

int AsciiToInt(const std::string& text)
{
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(
        std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void Message(const std::string& text)
{
    CLog::WriteToStdout(text + "\n");
}

// Number and unit of a bound such as "50%" or "2ms"; the number has a decimal point whatever locale the host set.
void SplitBound(const std::string& text, double& number, std::string& unit)
{
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    char* end = nullptr;
    // strtod_l leaves end just after the number: "50%" splits into 50 and "%", while "2 ms" keeps
    // its space in the unit, which then matches none.
    number = strtod_l(text.c_str(), &end, cLocale);
    unit = end != nullptr ? std::string(end) : std::string();
}

// The levels run from empty to full. PrintHistogram takes index 0 for an empty cell, the last for
// a full one and scales between them, so the order matters and the length does not.
const std::vector<std::string>& Glyphs(int32_t charset)
{
    static const std::vector<std::string> fillBlock = {" ",
                                                       "\xE2\x96\x81",
                                                       "\xE2\x96\x82",
                                                       "\xE2\x96\x83",
                                                       "\xE2\x96\x84",
                                                       "\xE2\x96\x85",
                                                       "\xE2\x96\x86",
                                                       "\xE2\x96\x87",
                                                       "\xE2\x96\x88"};
    static const std::vector<std::string> shaded = {" ", "\xE2\x96\x91", "\xE2\x96\x92", "\xE2\x96\x93",
                                                    "\xE2\x96\x88"};
    static const std::vector<std::string> ascii = {" ", "_", ".", ":", "!", "|"};
    switch (charset)
    {
    case PerfLogger::Shaded: return shaded;
    case PerfLogger::Ascii: return ascii;
    default: return fillBlock;
    }
}

// A separate load and store, not an atomic read-modify-write: the count is exact only while one
// thread at a time increments it.
template <typename T>
void Increment(std::atomic<T>& value)
{
    value.store(value.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// Uses the first candidate that opens, even one without settings, and merges nothing. For a module
// "/a/b/c/m.so" the last two tried are "/a/b/c/log.conf" and "/a/log.conf". If none opens, the map
// is empty and ReadConfiguration keeps its defaults.
std::map<std::string, std::string> LoadConfFile()
{
    namespace fs = std::filesystem;
    std::vector<std::string> candidates;
    std::string folder;
    if (Resources::GetInstance()->FindFile("log.conf", folder, false, Resources::Scope::AbsoluteFolders))
        candidates.push_back(folder + "log.conf");
    const std::string module = GetDyLibFullPath();
    if (!module.empty())
    {
        const fs::path moduleFolder = fs::path(module).parent_path();
        candidates.push_back((moduleFolder / "log.conf").string());
        candidates.push_back((moduleFolder.parent_path().parent_path() / "log.conf").string());
    }
    for (const std::string& path : candidates)
    {
        std::ifstream probe(path);
        if (probe.is_open())
            return PerfLogger::ReadConfFile(path);
    }
    return {};
}

// The time-stamp counter's rate, measured over 10 ms.
double MeasureMicrosecondsPerTimeStampTick()
{
    // Both clocks span the same interval, so a sleep that overruns does not spoil the ratio: 10 ms
    // over 30000000 ticks gives about 0.00033 us per tick. A counter that did not advance gives 0
    // instead of a division by zero.
    const uint64_t tick0 = platform::ReadTimeStampCounter();
    const int64_t time0 = platform::SteadyNanoseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const uint64_t tick1 = platform::ReadTimeStampCounter();
    const int64_t time1 = platform::SteadyNanoseconds();
    return tick1 > tick0 ? static_cast<double>(time1 - time0) / 1000.0 / static_cast<double>(tick1 - tick0) : 0.0;
}
} // namespace

// ---- configuration ----

std::map<std::string, std::string> PerfLogger::ReadConfFile(const std::string& path)
{
    std::map<std::string, std::string> values;
    std::ifstream file(path);
    std::string word;
    while (file >> word)
    {
        std::string rest;
        std::getline(file, rest);
        if (word.empty() || word[0] == '#' || word[0] == '/' || word.size() <= 4 || word.rfind("PERF_", 0) != 0)
            continue;
        const size_t start = rest.find_first_not_of(" \t");
        rest = start == std::string::npos ? std::string() : rest.substr(start);
        std::string value;
        if (!rest.empty() && rest[0] == '"')
        {
            const size_t close = rest.find('"', 1);
            value = rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        }
        else
        {
            // Cutting at "\r" keeps a CR LF line end out of the value, which is later compared
            // exactly with texts such as "1".
            value = rest.substr(0, rest.find_first_of(" \t#/\r"));
        }
        values[word] = value;
    }
    return values;
}

// Leaves result untouched on failure; ReadConfiguration then sets its own default for that bound.
bool PerfLogger::ToNanoseconds(double number, const std::string& unit, int64_t& result)
{
    int64_t factor = 0;
    if (unit == "ns")
        factor = 1;
    else if (unit == "us")
        factor = 1000;
    else if (unit == "ms")
        factor = 1000000;
    else if (unit == "s")
        factor = 1000000000;
    else
    {
        Message("PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX must have one of these units: %, ns, us, ms, s.");
        return false;
    }
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    int64_t product = 0;
    // The negated range test also refuses NaN, for which comparisons are false. It has to precede
    // the cast, since converting an out-of-range double is undefined, and 2^63 itself no longer
    // fits. 10000000000 s passes the range test but overflows when multiplied by 1000000000, and
    // is refused there.
    if (!(number < kLimit && number >= -kLimit) ||
        __builtin_mul_overflow(static_cast<int64_t>(number), factor, &product))
    {
        std::ostringstream os;
        os << "PerfLogger error: " << number << unit << " is too big for a measure duration.";
        Message(os.str());
        return false;
    }
    result = product;
    return true;
}

PerfLogger::Settings PerfLogger::ReadConfiguration(const Lookup& environment,
                                                   const std::map<std::string, std::string>& conf)
{
    // The environment wins even when the variable is set but empty: the result is then empty and
    // the file's value is not looked at.
    const auto get = [&](const char* name) -> std::string {
        if (environment)
            if (const char* value = environment(name))
                return value;
        const auto it = conf.find(name);
        return it != conf.end() ? it->second : std::string();
    };

    Settings settings;
    settings.enabled = get("PERF_LOGGER") == "1";
    settings.colour = get("PERF_LOGGER_COLOR") != "0";
    settings.histogramColumn = get("PERF_HISTO");
    if (settings.histogramColumn.empty())
        return settings;

    HistogramConfig& histogram = settings.histogram;
    const std::string height = get("PERF_HISTO_HEIGHT");
    if (!height.empty())
        histogram.height = AsciiToInt(height);
    const std::string bars = get("PERF_HISTO_NB_BARS");
    if (!bars.empty())
        histogram.bars = AsciiToInt(bars);
    // Only 20 bars (plus the two overflow bins) exist, and at least one row is drawn.
    histogram.bars = std::clamp(histogram.bars, 1, kMaxBars);
    histogram.height = std::max(histogram.height, 1);

    const std::string charset = get("PERF_HISTO_CHARSET");
    if (charset.empty() || charset == "FillBlock")
        histogram.charset = FillBlock;
    else if (charset == "Shaded")
        histogram.charset = Shaded;
    else if (charset == "Ascii")
        histogram.charset = Ascii;
    else
    {
        Message("PerfLogger error: unknown PERF_HISTO_CHARSET : " + charset);
        histogram.charset = FillBlock;
    }

    const std::string minText = get("PERF_HISTO_MIN");
    const std::string maxText = get("PERF_HISTO_MAX");
    if (minText.empty() || maxText.empty())
    {
        // Both ranges get a fallback, because it is the column's budget, unknown here, that later
        // decides whether fractions (0 to 100%) or durations (0 to 1 ms) apply.
        Message("PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX are required if PERF_HISTO is not empty.");
        histogram.minFraction = 0.0f;
        histogram.maxFraction = 1.0f;
        histogram.minDuration = 0;
        histogram.maxDuration = 1000000;
        return settings;
    }

    double minNumber = 0.0, maxNumber = 0.0;
    std::string minUnit, maxUnit;
    SplitBound(minText, minNumber, minUnit);
    SplitBound(maxText, maxNumber, maxUnit);
    const char* kSameUnit = "PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX must have the same unit.";
    if (minUnit == "%")
    {
        if (maxUnit != "%")
        {
            Message(kSameUnit);
            maxNumber = 100.0;
        }
        histogram.minFraction = static_cast<float>(minNumber * 0.01);
        histogram.maxFraction = static_cast<float>(maxNumber * 0.01);
        return settings;
    }
    // Each bound is converted alone, so the units may differ: "500us" and "2ms" give 500000 and
    // 2000000. A bound that fails falls back without affecting the other.
    if (!ToNanoseconds(minNumber, minUnit, histogram.minDuration))
        histogram.minDuration = 0;
    if (!ToNanoseconds(maxNumber, maxUnit, histogram.maxDuration))
        histogram.maxDuration = 1000000;
    return settings;
}

// Affects only loggers constructed afterwards, as the constructor reads the source once. An empty
// lookup brings back the environment and log.conf.
void PerfLogger::SetConfigurationSourceForTests(Lookup lookup)
{
    std::lock_guard<std::mutex> lock(gSourceMutex);
    gTestSource = std::move(lookup);
}

void PerfLogger::PrintCentered(std::ostream& os, const std::string& text, size_t width)
{
    if (text.size() >= width)
    {
        os << text;
        return;
    }
    // An odd remainder puts the extra space on the left: "20" in a width of 5 gets two spaces
    // before and one after.
    const size_t d = width - text.size();
    os << std::string(d - d / 2, ' ') << text << std::string(d / 2, ' ');
}

// ---- the logger ----

PerfLogger::PerfLogger()
{
    Lookup source;
    {
        std::lock_guard<std::mutex> lock(gSourceMutex);
        source = gTestSource;
    }
    if (source)
        mSettings = ReadConfiguration(source, {});
    else
        mSettings = ReadConfiguration([](const char* name) { return static_cast<const char*>(std::getenv(name)); },
                                      LoadConfFile());
}

PerfLogger::~PerfLogger()
{
    {
        // Run tests the flag while holding this mutex. Setting it without the mutex could let the
        // notification fall between the test and the wait, and the join would then last until the
        // wait times out.
        std::lock_guard<std::mutex> lock(mWakeMutex);
        mStop.store(true);
    }
    mWake.notify_all();
    if (mThread.joinable())
        mThread.join();
}

PerfLogger::MeasureSet* PerfLogger::CreateMeasureSet(std::vector<std::string> names)
{
    CRefCountedSingleton<PerfLogger>::Ref hold;
    PerfLogger* logger = hold.Get();

    int histogramColumn = -1;
    if (!logger->mSettings.histogramColumn.empty())
    {
        // Has to come before names is moved into the set. Of several equal names the first is
        // taken.
        const auto it = std::find(names.begin(), names.end(), logger->mSettings.histogramColumn);
        if (it != names.end())
            histogramColumn = static_cast<int>(it - names.begin());
    }

    // Constructed before the registry is locked: an enabled set sleeps 10 ms here to measure the
    // tick rate, which would otherwise hold up the reporting thread and other callers.
    auto* set = new MeasureSet(std::move(names), logger->mSettings.enabled, &logger->mBufferIndex);

    std::lock_guard<std::mutex> lock(logger->mRegistryMutex);
    logger->mRegistry.push_back(set);
    if (logger->mRegistry.size() == 1)
        logger->StartThread();
    // Still under the registry lock, so SwapHalves cannot flip the index while the bins of the
    // live half are cleared.
    if (histogramColumn >= 0)
        set->EnableHistogram(static_cast<unsigned>(histogramColumn), logger->mSettings.histogram);
    return set;
}

// Takes ownership of the set; null is ignored. SwapHalves and PrintReports walk the list under the
// registry lock, so once the set is erased under it the thread no longer uses the set and it can
// be deleted.
void PerfLogger::ReleaseEntry(MeasureSet* set)
{
    if (set == nullptr)
        return;
    PerfLogger* logger = GetInstance();
    {
        std::lock_guard<std::mutex> lock(logger->mRegistryMutex);
        std::erase(logger->mRegistry, set);
    }
    // Outside the registry mutex: the last set destroys the logger, which joins its thread.
    delete set;
}

void PerfLogger::StartThread()
{
    if (mThread.joinable())
    {
        if (!mStop.load())
            return;
        // A finished thread stays joinable until it is joined, and assigning a new one over it
        // would call std::terminate.
        mThread.join();
    }
    if (mSettings.enabled && mSettings.periodMs != 0)
    {
        mStop.store(false);
        mThread = std::thread(&PerfLogger::Run, this);
    }
}

bool PerfLogger::IsThreadRunning()
{
    std::lock_guard<std::mutex> lock(mRegistryMutex);
    return mThread.joinable() && !mStop.load();
}

void PerfLogger::SwapHalves()
{
    std::lock_guard<std::mutex> lock(mRegistryMutex);
    // Clearing comes before the flip. With index 0 live, half 1 has already been reported and is
    // cleared; the store then sends new measures to half 1 and leaves half 0 for PrintReports. The
    // reverse order would erase the data just collected.
    for (MeasureSet* set : mRegistry)
        set->ResetFinishedHalf();
    mBufferIndex.store(1 - mBufferIndex.load());
}

bool PerfLogger::PrintReports(std::ostream& os)
{
    std::lock_guard<std::mutex> lock(mRegistryMutex);
    size_t width = 0;
    for (MeasureSet* set : mRegistry)
        width = std::max(width, set->LongestName());
    bool printed = false;
    // Report stands before the ||, otherwise the short circuit would skip the remaining sets after
    // the first that printed.
    for (MeasureSet* set : mRegistry)
        printed = set->Report(os, width, mSettings.colour) || printed;
    if (printed)
        os << "\n";
    return printed;
}

// Releases mWakeMutex while swapping and printing, so the destructor can set mStop meanwhile; the
// wait predicates then see the flag before sleeping. A stop ends the loop without printing the
// interval still being collected.
void PerfLogger::Run()
{
    SetCurrentThreadName("PerfLogger");
    std::unique_lock<std::mutex> wakeLock(mWakeMutex);
    while (!mStop.load())
    {
        wakeLock.unlock();
        SwapHalves();
        wakeLock.lock();
        // The measuring threads finish what they add into the half that has just been retired.
        if (mWake.wait_for(wakeLock, std::chrono::milliseconds(1), [this] { return mStop.load(); }))
            break;
        wakeLock.unlock();
        std::ostringstream report;
        if (PrintReports(report))
            CLog::WriteToStdout(report.str());
        wakeLock.lock();
        mWake.wait_for(wakeLock, std::chrono::milliseconds(mSettings.periodMs), [this] { return mStop.load(); });
    }
}

// ---- measure sets ----

void PerfLogger::MeasureSet::Stats::Reset(bool asRelative)
{
    // The flag tells which fields are in use. Without a budget they are minimum, maximum, total
    // and count, the number of measures. With one they are minimumF, maximumF, totalF and n, while
    // count holds only the measures over budget. The minimums start at the largest value so that
    // the first measure replaces them.
    relative.store(asRelative, std::memory_order_relaxed);
    minimum.store(std::numeric_limits<int64_t>::max(), std::memory_order_relaxed);
    maximum.store(0, std::memory_order_relaxed);
    total.store(0, std::memory_order_relaxed);
    minimumF.store(std::numeric_limits<double>::max(), std::memory_order_relaxed);
    maximumF.store(0.0, std::memory_order_relaxed);
    totalF.store(0.0, std::memory_order_relaxed);
    count.store(0, std::memory_order_relaxed);
    n.store(0, std::memory_order_relaxed);
}

// The halves get their final size here, since Stats holds atomics, which cannot be moved as a
// growing vector would need. The sizes are read from names before the body moves the texts out.
PerfLogger::MeasureSet::MeasureSet(std::vector<std::string> names, bool isEnabled, std::atomic<int32_t>* index)
    : bufferIndex(index), stats {std::vector<Stats>(names.size()), std::vector<Stats>(names.size())},
      columns(names.size()), enabled(isEnabled)
{
    for (size_t i = 0; i < names.size(); ++i)
    {
        columns[i].name = std::move(names[i]);
        stats[0][i].Reset(false);
        stats[1][i].Reset(false);
    }
    for (auto& half : histograms)
        for (auto& bin : half)
            bin.store(0, std::memory_order_relaxed);

    // A disabled set drops every measurement: it needs no rate.
    if (enabled)
        microsecondsPerTick = MeasureMicrosecondsPerTimeStampTick();
}

void PerfLogger::MeasureSet::EnableHistogram(unsigned column, const HistogramConfig& config)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (column >= columns.size())
        return;
    histogram = config;
    histogram.bars = std::clamp(histogram.bars, 1, kMaxBars);
    histogram.height = std::max(histogram.height, 1);
    // AddMeasure divides by the width of the range, so it must be positive: reversed bounds are
    // swapped and equal ones widened, 50% to 50% becoming 50% to 150%.
    if (histogram.minFraction > histogram.maxFraction)
        std::swap(histogram.minFraction, histogram.maxFraction);
    else if (histogram.minFraction == histogram.maxFraction)
        histogram.maxFraction = histogram.minFraction + 1.0f;
    if (histogram.maxDuration < histogram.minDuration)
        std::swap(histogram.minDuration, histogram.maxDuration);
    else if (histogram.maxDuration == histogram.minDuration)
        histogram.maxDuration = histogram.minDuration + 1;
    histogramColumn = static_cast<int32_t>(column);
    // Clearing the live half is enough: ResetFinishedHalf clears the other one before it goes live
    // again.
    for (auto& bin : histograms[bufferIndex->load()])
        bin.store(0, std::memory_order_relaxed);
    histogramOn = true;
    if (enabled && histogram.charset != Ascii)
        platform::SetConsoleOutputUtf8();
}

void PerfLogger::MeasureSet::SetBudget(unsigned column, int64_t budgetNs)
{
    if (column >= columns.size())
        return;
    // Only gaining or losing a budget clears the live record, because the two modes fill different
    // fields. Going from 2 ms to 3 ms keeps the earlier fractions, each taken against the budget
    // of its time. The retired half keeps its own mode.
    Stats& record = stats[bufferIndex->load(std::memory_order_relaxed)][column];
    const int64_t previous = columns[column].budget.load(std::memory_order_relaxed);
    if (previous > 0 && budgetNs <= 0)
        record.Reset(false);
    else if (previous <= 0 && budgetNs > 0)
        record.Reset(true);
    columns[column].budget.store(budgetNs, std::memory_order_relaxed);
}

void PerfLogger::MeasureSet::AddMeasure(unsigned column, int64_t durationNs)
{
    if (column >= columns.size())
        return;
    Column& col = columns[column];
    if (enabled)
    {
        // Read once, so that the statistics and the histogram bin of one measure land in the same
        // half even if the thread flips the index in between.
        const int32_t half = bufferIndex->load(std::memory_order_relaxed);
        Stats& record = stats[half][column];
        const int64_t budget = col.budget.load(std::memory_order_relaxed);
        const int64_t bars = histogram.bars;
        int64_t bin = 0;
        if (budget <= 0)
        {
            if (durationNs < record.minimum.load(std::memory_order_relaxed))
                record.minimum.store(durationNs, std::memory_order_relaxed);
            if (durationNs > record.maximum.load(std::memory_order_relaxed))
                record.maximum.store(durationNs, std::memory_order_relaxed);
            record.total.store(record.total.load(std::memory_order_relaxed) + durationNs, std::memory_order_relaxed);
            Increment(record.count);
            // The upper bound is exclusive, so past both tests the divisor is positive. With 0 to
            // 1000000 ns and 20 bars, 250000 ns goes to bin 250000 * 20 / 1000000 = 5. The 128-bit
            // product cannot overflow where a wide range times the bars would exceed int64_t.
            if (durationNs < histogram.minDuration)
                bin = kUnderflowBin;
            else if (durationNs >= histogram.maxDuration)
                bin = kOverflowBin;
            else
                bin = static_cast<int64_t>((static_cast<__int128>(durationNs) - histogram.minDuration) * bars /
                                           (static_cast<__int128>(histogram.maxDuration) - histogram.minDuration));
        }
        else
        {
            // A measure of 3 ms against a budget of 2 ms counts as an overrun and gives f = 1.5;
            // with a range of 0 to 200% and 20 bars it goes to bin 1.5 * 20 / 2 = 15.
            if (durationNs > budget)
                Increment(record.count);
            const double f = static_cast<double>(durationNs) / static_cast<double>(budget);
            record.totalF.store(record.totalF.load(std::memory_order_relaxed) + f, std::memory_order_relaxed);
            if (f < record.minimumF.load(std::memory_order_relaxed))
                record.minimumF.store(f, std::memory_order_relaxed);
            if (f > record.maximumF.load(std::memory_order_relaxed))
                record.maximumF.store(f, std::memory_order_relaxed);
            Increment(record.n);
            if (f < histogram.minFraction)
                bin = kUnderflowBin;
            else if (f >= histogram.maxFraction)
                bin = kOverflowBin;
            else
                bin = static_cast<int64_t>((f - histogram.minFraction) * static_cast<double>(bars) /
                                           (static_cast<double>(histogram.maxFraction) - histogram.minFraction));
        }
        if (histogramOn && static_cast<int32_t>(column) == histogramColumn)
        {
            // Rounding can lift a fraction just below the maximum to bars, one past the last bar.
            // The outer bins are exempt, as clamping would turn them into ordinary bars.
            if (bin != kUnderflowBin && bin != kOverflowBin)
                bin = std::clamp<int64_t>(bin, 0, bars - 1);
            Increment(histograms[half][static_cast<size_t>(bin)]);
        }
    }
    col.startTick = 0;
    col.accumulated = 0;
}

void PerfLogger::MeasureSet::ResetFinishedHalf()
{
    const int32_t half = 1 - bufferIndex->load();
    for (size_t i = 0; i < columns.size(); ++i)
        stats[half][i].Reset(columns[i].budget.load(std::memory_order_relaxed) >= 1);
    for (auto& bin : histograms[half])
        bin.store(0, std::memory_order_relaxed);
}

size_t PerfLogger::MeasureSet::LongestName()
{
    std::lock_guard<std::mutex> lock(mutex);
    size_t width = 0;
    for (const Column& column : columns)
        width = std::max(width, column.name.size());
    return width;
}

bool PerfLogger::MeasureSet::Report(std::ostream& os, size_t nameWidth, bool colour)
{
    std::lock_guard<std::mutex> lock(mutex);
    const int32_t half = 1 - bufferIndex->load();
    const char* unitText = UnitText(unit);
    const int width = static_cast<int>(nameWidth);
    bool printed = false;
    for (size_t i = 0; i < columns.size(); ++i)
    {
        const Stats& record = stats[half][i];
        const std::string& name = columns[i].name;
        // The record's own flag decides, not the column's budget, which may have changed since
        // this half was filled.
        if (record.relative.load(std::memory_order_relaxed))
        {
            const uint32_t n = record.n.load(std::memory_order_relaxed);
            if (n == 0)
                continue;
            const double e = record.maximumF.load(std::memory_order_relaxed) * 100.0;
            const char* tint = "";
            if (colour)
                tint = e >= 100.0 ? "\033[1;31m" : e >= 40.0 ? "\033[1;33m" : e >= 10.0 ? "\033[1;32m" : "";
            const char* reset = colour ? "\033[0m" : "";
            os << std::fixed << std::setprecision(1) << std::setfill(' ');
            os << tint << std::left << std::setw(width) << name << reset << "| Avg: " << std::right << std::setw(4)
               << record.totalF.load(std::memory_order_relaxed) / n * 100.0 << "%, Min: " << std::setw(4)
               << record.minimumF.load(std::memory_order_relaxed) * 100.0 << "%, Max: " << tint << std::setw(4) << e
               << reset << "%. >100%: " << record.count.load(std::memory_order_relaxed) << ", N: " << n << ".\n";
            printed = true;
        }
        else
        {
            // Zero measures would mean a division by zero below and a minimum still at its
            // starting value, so the column is left out.
            const uint32_t count = record.count.load(std::memory_order_relaxed);
            if (count == 0)
                continue;
            const int64_t average = record.total.load(std::memory_order_relaxed) / static_cast<int64_t>(count);
            os << std::left << std::setfill(' ') << std::setw(width) << name << "| Avg: " << ToUnit(average, unit)
               << unitText << ", Min: " << ToUnit(record.minimum.load(std::memory_order_relaxed), unit) << unitText
               << ", Max: " << ToUnit(record.maximum.load(std::memory_order_relaxed), unit) << unitText
               << ", N: " << count << ".\n";
            printed = true;
        }
    }
    if (histogramOn)
    {
        const size_t column = static_cast<size_t>(histogramColumn);
        printed = PrintHistogram(os, histograms[half], columns[column],
                                 stats[half][column].relative.load(std::memory_order_relaxed)) ||
                  printed;
    }
    return printed;
}

bool PerfLogger::MeasureSet::PrintHistogram(std::ostream& os, const Bins& bins, const Column& column,
                                            bool relative) const
{
    uint32_t largest = 0;
    for (const auto& bin : bins)
        largest = std::max(largest, bin.load(std::memory_order_relaxed));
    if (largest == 0)
        return false;
    if (!column.name.empty())
        os << column.name << ":\n";

    const int bars = std::clamp(histogram.bars, 1, kMaxBars);
    // A largest bin of 3 with height 10 shrinks the drawing to 3 rows of 1. A largest bin of 25
    // gives 10 rows of 25 / 10 = 2, so any bin with 20 or more reaches the top.
    const int64_t rows = std::min<int64_t>(largest, std::max(histogram.height, 1));
    const int64_t perRow = largest / rows;

    const std::string unitText(relative ? "%" : UnitText(unit));
    const std::string lowLabel = relative ? std::to_string(std::lround(histogram.minFraction * 100.0))
                                          : std::to_string(ToUnit(histogram.minDuration, unit));
    const std::string highLabel = relative ? std::to_string(std::lround(histogram.maxFraction * 100.0))
                                           : std::to_string(ToUnit(histogram.maxDuration, unit));
    const size_t labelWidth = std::max(lowLabel.size(), highLabel.size());
    const std::string largestText = std::to_string(largest);
    // Fits both texts printed in front of the bars, the largest count with "|" and the unit with "
    // |": 120 and "us" need 4 columns each.
    const int margin = static_cast<int>(std::max(largestText.size() + 1, unitText.size() + 2));

    const std::vector<std::string>& glyphs = Glyphs(histogram.charset);
    const int64_t glyphCount = static_cast<int64_t>(glyphs.size());
    // Draws one bar's part of a row; k is what count still holds above the rows below. With perRow
    // 4 and 9 glyphs, a count of 6 fills row 0 and leaves k = 2 in row 1, glyph 9 * 2 / 4 = 4.
    const auto cell = [&](uint32_t count, int64_t row) {
        const int64_t k = static_cast<int64_t>(count) - perRow * row;
        int64_t glyph = 0;
        if (k >= perRow)
            glyph = glyphCount - 1;
        else if (k > 0)
        {
            glyph = glyphCount * k / perRow;
            // Keeps a rare bin visible: 3 measures at 100 per row would scale to 9 * 3 / 100 = 0,
            // a blank.
            if (row == 0 && glyph < 1)
                glyph = 1;
        }
        for (size_t i = 0; i < labelWidth; ++i)
            os << glyphs[static_cast<size_t>(glyph)];
    };

    for (int64_t row = rows - 1; row >= 0; --row)
    {
        os << std::right << std::setfill(' ') << std::setw(margin) << (row == rows - 1 ? largestText + "|" : "|");
        cell(bins[kUnderflowBin].load(std::memory_order_relaxed), row);
        for (int j = 0; j < bars; ++j)
        {
            os << ' ';
            cell(bins[static_cast<size_t>(j)].load(std::memory_order_relaxed), row);
        }
        os << ' ';
        cell(bins[kOverflowBin].load(std::memory_order_relaxed), row);
        os << "|\n";
    }

    os << std::right << std::setw(margin) << (unitText + " |");
    // Moves the labels so that each stands at the gap between two bars, where its edge value
    // belongs. With labelWidth 3 the lead is 2, and the first label's middle falls on the gap
    // after the underflow bar. Lead and closing spaces add up to labelWidth + 1, which lines the
    // last "|" up with the rows above.
    const size_t lead = (labelWidth % 2 == 1) ? (labelWidth + 1) / 2 : labelWidth / 2 + 1;
    os << std::string(lead, ' ');
    for (int j = 0; j < bars; ++j)
    {
        std::string label;
        if (relative)
        {
            const double edge = static_cast<double>(histogram.maxFraction - histogram.minFraction) * j / bars +
                                histogram.minFraction;
            label = std::to_string(std::lround(edge * 100.0));
        }
        else
        {
            // The lower edge of bar j: with 0 to 1000000 ns and 20 bars, bar 3 starts at 150000
            // ns, shown as 150 when the unit is us.
            const int64_t edge = histogram.minDuration +
                                 static_cast<int64_t>(
                                     (static_cast<__int128>(histogram.maxDuration) - histogram.minDuration) * j / bars);
            label = std::to_string(ToUnit(edge, unit));
        }
        PrintCentered(os, label, labelWidth);
        os << ' ';
    }
    PrintCentered(os, highLabel, labelWidth);
    os << std::string((labelWidth + 1) / 2, ' ') << "|\n";
    return true;
}
} // namespace Velmora
