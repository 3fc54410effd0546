#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// A dictionary from text keys to text values, kept sorted by key (ordinal,
// case-sensitive comparison of UTF-16 code units) and searched by halving.
// No stored value is empty: an absent key and an empty value mean the same.
// Reads and writes itself as "key=value" lines; used for the language tables.
class TStringMap
{
public:
    // Empty value: removes the key.
    void put(const QString& key, const QString& value);
    // Empty text when absent.
    QString get(const QString& key) const;

    // Index outside 0 .. count - 1 throws std::out_of_range.
    QString getKey(int32_t idx) const;
    QString getValue(int32_t idx) const;
    int32_t getNumberOfItems() const { return static_cast<int32_t>(keys.size()); }
    void clear();

    // From idx on, the first entry (in key order) whose value equals value:
    // returns its key and leaves idx on it; empty text and idx -1 when none.
    QString getKeyByValue(int32_t& idx, const QString& value) const;

    // put of every entry of map, in its key order.
    void include(const TStringMap& map);

    // Lines "key=value" in the system's 8-bit code page, CR LF line ends, a
    // line break inside a value written as the four characters "\r\n". The
    // map is not cleared before loading. Empty result = success, else the
    // failure text followed by "(" + fileName + ")".
    QString load(const QString& fileName);
    QString save(const QString& fileName) const;

    // The map is always sorted.
    void sort() {}

private:
    // Halving search; on a miss `position` is the insertion point.
    bool find(const QString& key, int32_t& position) const;

    QStringList keys;
    QStringList values;
};
