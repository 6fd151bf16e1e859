// The feature table store/config.csv: which optional visual features are drawn, scored from the benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kel {

class FeatureConfig {
public:
    static constexpr int kPresetCount = 28;
    static constexpr int kLastFeatureRow = 27;
    // Preset byte values; 1 to 4 are levels.
    static constexpr uint8_t kPresetOn = 0xFF;
    static constexpr uint8_t kPresetOff = 0;

    static FeatureConfig& instance();

    // A fresh table: no rows, quality 0, every preset on except those of rows 5 and 7.
    FeatureConfig();

    // Reads "store/config.csv" through the content manager; a missing file gives an empty table. What
    // does not read is logged and keeps its default: a file of bytes that are not text, or whose header
    // lacks the feature column or names a column the table does not have, gives the empty table; a row
    // whose cells do not match the header or hold a number that is not one is emptied in its place.
    void load();
    // Replaces the table by the rows of the text (the file format of load()).
    void parse(const std::string& text);

    bool isFeatureEnabled(const std::string& key) const;
    // The TEXTURE_QUALITY setting as an integer ("X" gives 0); -1 without the row or the "metha" column.
    int getTextureQuality() const;
    void scoreHardware(float cpuTime, float ramTime, float gpuTime);
    void getScores(uint8_t out[kPresetCount]) const;
    void applyScores(const uint8_t in[kPresetCount]);
    int getQualityGraphic() const { return qualityGraphic_; }

    typedef std::vector<std::string> Row;
    const std::vector<Row>& table() const { return table_; }

private:
    void refuseUnreadableRows();
    int findColumn(const std::string& name) const;
    int findRow(const std::string& key) const;
    // The cell, or an empty text when the row or the column is missing.
    std::string cell(int row, int column) const;
    double number(int row, int column) const;
    std::string setting(int row) const;
    int lastScoredRow() const;

    void setFeatureColumnFromPresets();
    void computeQuality();
    // Switches off (or coarsens) the feature with the greatest cost per level in the column.
    void switchOffOneFeature(int costColumn, const char* columnName);

    std::vector<Row> table_;
    int qualityGraphic_ = 0;
    uint8_t presets_[kPresetCount];
};

} // namespace kel
