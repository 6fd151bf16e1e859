// Feature table: parsing, feature lookups, and switching off costly features to fit the benchmark scores.
#include "core/FeatureConfig.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "graphics/Renderer.h"
#include "resource/ContentManager.h"
#include "resource/ResourceData.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kel {

namespace {

// Keeps a table of optional features read from comma-separated text and decides from three
// benchmark times which to switch off. load parses the text and empties rows that do not read, so
// row indexes still match the file's lines. Row r, counted from 1, pairs with presets_[r - 1], the
// byte form that getScores and applyScores exchange. scoreHardware writes the presets into a
// setting column at the front of the table and switches features off there; computeQuality then
// turns that column back into presets and a quality figure. Feature lookups read the table, not
// the presets.
const char* const kFileName = "store/config.csv";
const char* const kSettingColumn = "metha";
const char* const kFeatureColumn = "Feature type";
const char* const kTextureQuality = "TEXTURE_QUALITY";
constexpr int kMaxTextureLevel = 3;
// Enough for 27 scored rows when one of them is the texture row: 26 rows switched off once each
// plus three texture steps make 29.
constexpr int kMaxSwitchesPerColumn = 29;
constexpr int kBenchmarkRows = 5;
constexpr float kNoShaderPenalty = 3000.0f;

// Header names are compared in this form, so "CPU (200)" equals "cpu(200)", and a carriage return
// left on the last header cell does not matter.
std::string normalised(const std::string& name)
{
    std::string out;
    for (char c : name)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The number columns the program reads; with the feature and setting columns, the only names a header holds.
const char* const kNumberColumns[] = {"CPU (200)",  "RAM (300)", "GPU (500)",  "CPU_WEIGHT", "CPU_TIME",
                                      "RAM_WEIGHT", "RAM_TIME",  "GPU_WEIGHT", "GPU_TIME"};

// A decimal number as the C library reads one, blanks and a carriage return around it allowed.
bool isNumber(const std::string& cell)
{
    size_t begin = 0, end = cell.size();
    while (begin < end && (cell[begin] == ' ' || cell[begin] == '\t'))
        ++begin;
    while (end > begin && (cell[end - 1] == ' ' || cell[end - 1] == '\t' || cell[end - 1] == '\r'))
        --end;
    if (begin == end)
        return false;
    const std::string text = cell.substr(begin, end - begin);
    char* stop = nullptr;
    const double value = std::strtod(text.c_str(), &stop);
    // The whole text must be consumed, so "12x" fails, and the finite test refuses "inf", "nan"
    // and an overflowing "1e999", all of which strtod accepts.
    return stop == text.c_str() + text.size() && std::isfinite(value);
}

// Bytes no text file holds: control characters other than tab, carriage return and line feed.
bool holdsBinary(const std::string& text)
{
    // Read as unsigned, bytes from 0x80 up stay above 0x20 and pass, so UTF-8 text is accepted; as
    // signed values they would be negative and count as control characters.
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F)
            return true;
    return false;
}

// A benchmark's time limit or weight as the whole number the scoring compares: truncated, and held at the ends
// of int, since a cell may hold any finite number ("1e300" reads, and no int holds it).
int Truncated(double value)
{
    // Both tests are negated so that a NaN, which fails every comparison, returns here instead of
    // reaching the cast, where it would be undefined behaviour.
    if (!(value > static_cast<double>(INT_MIN)))
        return INT_MIN;
    if (!(value < static_cast<double>(INT_MAX)))
        return INT_MAX;
    return static_cast<int>(value);
}

bool shadersInUse()
{
    // Without a renderer there is no shader path at all.
    Renderer* renderer = DeviceManager::instance().renderer;
    return renderer && renderer->shadersEnabled();
}

} // namespace

FeatureConfig& FeatureConfig::instance()
{
    // Never deleted, so the table can still be used by code that runs during static destruction.
    static FeatureConfig* config = new FeatureConfig;
    return *config;
}

FeatureConfig::FeatureConfig()
{
    std::memset(presets_, kPresetOn, sizeof presets_);
    presets_[4] = kPresetOff; // row 5
    presets_[6] = kPresetOff; // row 7
}

void FeatureConfig::load()
{
    ResourceData* stream = ContentManager::instance().FindResource(kFileName);
    const char* text = stream->data();
    // The length comes from the stream, not from a terminator, and the text is copied because the
    // stream is deleted before parsing.
    const std::string content = text ? std::string(text, static_cast<size_t>(stream->GetSize())) : std::string();
    delete stream;
    if (holdsBinary(content)) {
        Log::instance().error("FeatureConfig::load() '%s' refused: it holds bytes that are not text; every feature "
                              "keeps its default\n",
                              kFileName);
        // Parsing an empty text also drops the rows of any earlier load; with no table,
        // isFeatureEnabled answers true for every key.
        parse(std::string());
        return;
    }
    parse(content);
    refuseUnreadableRows();
}

void FeatureConfig::refuseUnreadableRows()
{
    if (table_.empty())
        return;
    // A header cell that names no column of this table is damage (a changed byte makes "CPU_TIME" another
    // name, and every time of that column would read as 0).
    std::string unknown;
    for (const std::string& name : table_[0]) {
        bool known = normalised(name) == normalised(kFeatureColumn) || normalised(name) == normalised(kSettingColumn);
        for (const char* column : kNumberColumns)
            known = known || normalised(name) == normalised(column);
        if (!known) {
            unknown = name;
            break;
        }
    }
    // A blank first line gives a header without cells, so it ends here as a missing feature
    // column.
    if (findColumn(kFeatureColumn) < 0 || !unknown.empty()) {
        if (unknown.empty())
            Log::instance().error("FeatureConfig::load() '%s' refused: its header has no column \"%s\"; every "
                                  "feature keeps its default\n",
                                  kFileName, kFeatureColumn);
        else
            Log::instance().error("FeatureConfig::load() '%s' refused: its header names the unknown column \"%s\"; "
                                  "every feature keeps its default\n",
                                  kFileName, unknown.c_str());
        table_.clear();
        return;
    }
    const size_t cells = table_[0].size();
    const int featureColumn = findColumn(kFeatureColumn);
    for (size_t r = 1; r < table_.size(); ++r) {
        Row& row = table_[r];
        if (row.empty())
            continue;
        std::string why;
        // The cell count has to be tested first: it is what makes the indexing by featureColumn
        // and by the number columns below stay inside the row.
        if (row.size() != cells) {
            why = std::to_string(row.size()) + " cells where the header has " + std::to_string(cells);
        } else if (row[featureColumn].empty()) {
            why = "no feature key";
        } else {
            for (const char* column : kNumberColumns) {
                const int at = findColumn(column);
                const std::string value = at < 0 ? std::string() : row[at];
                // An empty number cell is accepted and later reads as 0.
                if (!value.empty() && !isNumber(value)) {
                    why = std::string("\"") + column + "\" is not a number";
                    break;
                }
            }
        }
        if (why.empty())
            continue;
        // A row refused for its cell count may be too short to reach the key column, so the index
        // is checked again for the message.
        const std::string key = static_cast<size_t>(featureColumn) < row.size() ? row[featureColumn] : std::string();
        Log::instance().error("FeatureConfig::load() '%s' line %zu refused (%s): feature '%s' keeps its default\n",
                              kFileName, r + 1, why.c_str(), key.c_str());
        // Emptied, not removed: the rows after it keep the places their presets are stored by.
        row.clear();
    }
}

// Splits at line feeds and commas without any quoting, so a cell cannot contain a comma. A blank
// line becomes an empty row, which keeps later rows at their line's index; a final line feed adds
// no row. A carriage return stays in the last cell of its line. The presets are not touched.
void FeatureConfig::parse(const std::string& text)
{
    table_.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        Row row;
        if (!line.empty()) {
            size_t cellStart = 0;
            for (;;) {
                size_t comma = line.find(',', cellStart);
                if (comma == std::string::npos) {
                    row.push_back(line.substr(cellStart));
                    break;
                }
                row.push_back(line.substr(cellStart, comma - cellStart));
                cellStart = comma + 1;
            }
        }
        table_.push_back(row);
        start = end + 1;
    }
    qualityGraphic_ = 0;
}

// The leftmost match wins. setFeatureColumnFromPresets relies on this, since it puts a new setting
// column in front of any older one.
int FeatureConfig::findColumn(const std::string& name) const
{
    if (table_.empty())
        return -1;
    const std::string wanted = normalised(name);
    const Row& header = table_[0];
    for (size_t i = 0; i < header.size(); ++i)
        if (normalised(header[i]) == wanted)
            return static_cast<int>(i);
    return -1;
}

// Unlike header names, keys must match exactly, case and blanks included. The search starts below
// the header, and the first of two equal keys is used.
int FeatureConfig::findRow(const std::string& key) const
{
    int column = findColumn(kFeatureColumn);
    if (column < 0)
        return -1;
    for (size_t r = 1; r < table_.size(); ++r)
        if (static_cast<size_t>(column) < table_[r].size() && table_[r][column] == key)
            return static_cast<int>(r);
    return -1;
}

std::string FeatureConfig::cell(int row, int column) const
{
    if (row < 0 || column < 0 || static_cast<size_t>(row) >= table_.size())
        return std::string();
    const Row& cells = table_[row];
    return static_cast<size_t>(column) < cells.size() ? cells[column] : std::string();
}

// A missing or empty cell gives 0, so a cost column that is absent makes every feature free and
// none is switched off for it.
double FeatureConfig::number(int row, int column) const { return std::atof(cell(row, column).c_str()); }

std::string FeatureConfig::setting(int row) const { return cell(row, findColumn(kSettingColumn)); }

// An empty table gives -1, so loops from row 1 do not run. Row 28 has a preset that is written to
// the table, but it takes no part in scoring.
int FeatureConfig::lastScoredRow() const
{
    int last = static_cast<int>(table_.size()) - 1;
    return last < kLastFeatureRow ? last : kLastFeatureRow;
}

bool FeatureConfig::isFeatureEnabled(const std::string& key) const
{
    if (findColumn(kSettingColumn) < 0)
        return true;
    int row = findRow(key);
    if (row < 0)
        return true;
    std::string value = setting(row);
    // An empty setting counts as on; any other text, a level such as "2" included, answers false.
    return value == "X" || value == "x" || value.empty();
}

int FeatureConfig::getTextureQuality() const
{
    int row = findRow(kTextureQuality);
    if (row < 0 || findColumn(kSettingColumn) < 0)
        return -1;
    return std::atoi(setting(row).c_str());
}

void FeatureConfig::getScores(uint8_t out[kPresetCount]) const { std::memcpy(out, presets_, kPresetCount); }

// Presets must be in place before the column is written, and the column before the quality is
// computed. computeQuality then writes the presets again from the table: a byte from 5 to 254
// leaves its cell empty, which comes back as kPresetOn in a scored row.
void FeatureConfig::applyScores(const uint8_t in[kPresetCount])
{
    std::memcpy(presets_, in, kPresetCount);
    setFeatureColumnFromPresets();
    computeQuality();
}

void FeatureConfig::setFeatureColumnFromPresets()
{
    if (table_.empty())
        return;
    // Every row gets the new cell, emptied rows too, so that the other columns shift alike and
    // still line up with the header.
    for (Row& row : table_)
        row.insert(row.begin(), std::string());
    table_[0][0] = kSettingColumn;
    const size_t last = table_.size() - 1 < static_cast<size_t>(kPresetCount) ? table_.size() - 1 : kPresetCount;
    for (size_t r = 1; r <= last; ++r) {
        uint8_t preset = presets_[r - 1];
        if (preset == kPresetOn)
            table_[r][0] = "X";
        else if (preset == kPresetOff)
            table_[r][0] = "-";
        else if (preset >= 1 && preset <= 4)
            table_[r][0] = std::string(1, static_cast<char>('0' + preset));
    }
}

void FeatureConfig::computeQuality()
{
    const int featureColumn = findColumn(kFeatureColumn);
    int count = 0;
    for (int r = 1; r <= lastScoredRow(); ++r) {
        std::string key = cell(r, featureColumn);
        std::string value = setting(r);
        Log::instance().warning("%s: %s\n", key.c_str(), value.c_str());
        // These two rows are left out of the quality count and keep their stored preset, even when
        // scoring has switched them off in the table.
        if (key == "PLANET_GRASS_LOWER" || key == "PLANET_TREE_LOWER")
            continue;
        // An empty setting means on (isFeatureEnabled): stored as atoi("") it would be off at the next start.
        if (value == "X" || value.empty()) {
            presets_[r - 1] = kPresetOn;
            ++count;
        } else if (value == "-") {
            presets_[r - 1] = kPresetOff;
        } else {
            presets_[r - 1] = static_cast<uint8_t>(std::atoi(value.c_str()));
        }
    }
    Log::instance().warning("_qualityGraphic: %d", count);
    int quality = count * 400 / 100;
    // Each feature that is fully on adds 4, and the sum is rounded to the nearest ten: 23 features
    // give 92 and then 90, 24 give 96 and then 100. Rows holding a level add nothing.
    qualityGraphic_ = (quality + 5) / 10 * 10;
}

void FeatureConfig::switchOffOneFeature(int costColumn, const char* columnName)
{
    int winner = -1;
    double best = 0.0;
    for (int r = 1; r <= lastScoredRow(); ++r) {
        std::string value = setting(r);
        if (!value.empty() && value[0] == '-')
            continue;
        int level = std::atoi(value.c_str());
        double cost = number(r, costColumn);
        // "X" reads as level 0, so a cost of 90 weighs 90, then 45 at level 1 and 30 at level 2.
        // At level 3 the ratio is 0 and cannot exceed best, so the row is no longer chosen. Equal
        // ratios go to the earlier row.
        double ratio = level >= kMaxTextureLevel ? 0.0 : cost / (level + 1);
        if (ratio > best) {
            best = ratio;
            winner = r;
        }
    }
    if (winner < 0)
        return;
    const int settingColumn = findColumn(kSettingColumn);
    std::string key = cell(winner, findColumn(kFeatureColumn));
    std::string& value = table_[winner][settingColumn];
    if (key == kTextureQuality) {
        int level = std::atoi(value.c_str()) + 1;
        value = std::to_string(level < kMaxTextureLevel ? level : kMaxTextureLevel);
    } else {
        value = "-";
    }
    Log::instance().warning("Disable feature: %s witch score: %s", key.c_str(), columnName);
}

// Starts from the stored presets, so features stored as off by an earlier scoring stay off.
void FeatureConfig::scoreHardware(float cpuTime, float ramTime, float gpuTime)
{
    setFeatureColumnFromPresets();
    if (!shadersInUse())
        gpuTime += kNoShaderPenalty;

    struct Benchmark {
        const char* costColumn;
        const char* weightColumn;
        const char* timeColumn;
        float time;
        int score;
    } benchmarks[3] = {
        {"CPU (200)", "CPU_WEIGHT", "CPU_TIME", cpuTime, 0},
        {"RAM (300)", "RAM_WEIGHT", "RAM_TIME", ramTime, 0},
        {"GPU (500)", "GPU_WEIGHT", "GPU_TIME", gpuTime, 0},
    };

    for (Benchmark& b : benchmarks) {
        const int weightColumn = findColumn(b.weightColumn);
        const int timeColumn = findColumn(b.timeColumn);
        // The search runs from row 5 up and takes the weight of the first row whose time limit is
        // above the measured time. With limits 500, 400, 300, 200, 100 in rows 1 to 5, a time of
        // 150 takes row 4. A time equal to a limit does not meet it, and when none is met the
        // score stays 0.
        for (int r = kBenchmarkRows; r >= 1; --r) {
            int threshold = Truncated(number(r, timeColumn));
            int weight = Truncated(number(r, weightColumn));
            // Compared as doubles because a float cannot hold every int: 16777217 would round to
            // 16777216.
            if (static_cast<double>(threshold) > static_cast<double>(b.time)) {
                b.score = weight;
                break;
            }
        }
    }
    for (const Benchmark& b : benchmarks)
        Log::instance().warning("%s: %d  test:%f\n", b.costColumn, b.score, static_cast<double>(b.time));

    for (const Benchmark& b : benchmarks) {
        const int costColumn = findColumn(b.costColumn);
        auto load = [&]() {
            double sum = 0.0;
            for (int r = 1; r <= lastScoredRow(); ++r)
                if (setting(r) != "-")
                    sum += number(r, costColumn);
            return sum;
        };
        // The three columns share one setting column, so a feature switched off for the CPU also
        // lowers the RAM and GPU sums. The sum is taken afresh before each pass. A coarsened
        // texture row still counts at full cost, so the sum may stay above the score with nothing
        // left to switch; the pass limit then ends the loop.
        for (int pass = 0; pass < kMaxSwitchesPerColumn && load() > b.score; ++pass)
            switchOffOneFeature(costColumn, b.costColumn);
    }
    computeQuality();
}

} // namespace kel
