// Writing 3,000 keys into one section of an in-memory INI file (as a project
// save writes its layer settings), beside appending the same lines to a string.

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include "core/ini_file.h"

namespace {

// Both benchmarks write the same 3,000 key and value strings, which are built once and shared, so
// the timed loops measure the writing and not the formatting of names and numbers.
constexpr int32_t Keys = 3000;

struct KeysAndValues
{
    KeysAndValues()
    {
        for (int32_t i = 0; i < Keys; ++i) {
            // The quotient and the remainder together make each key unique: i = 1234 gives
            // layer12_frame34_delay with the value 45658.
            keys.append(QStringLiteral("layer%1_frame%2_delay").arg(i / 100).arg(i % 100));
            values.append(QString::number(i * 37));
        }
    }
    QStringList keys;
    QStringList values;
};

const KeysAndValues& Data()
{
    static const KeysAndValues data;
    return data;
}

void BM_IniWrite3000KeysOneSection(benchmark::State& state)
{
    const KeysAndValues& data = Data();
    const QString section = QStringLiteral("settings");
    for (auto _ : state) {
        // Made anew in each iteration, so the writes add keys instead of replacing the values left
        // by the pass before.
        TMemIniFile ini{QString()};
        for (int32_t i = 0; i < Keys; ++i)
            ini.WriteString(section, data.keys.at(i), data.values.at(i));
        benchmark::DoNotOptimize(ini.isModified());
    }
}
BENCHMARK(BM_IniWrite3000KeysOneSection)->Unit(benchmark::kMicrosecond);

void BM_IniWrite3000KeysStringBaseline(benchmark::State& state)
{
    const KeysAndValues& data = Data();
    for (auto _ : state) {
        QString text = QStringLiteral("[settings]\r\n");
        for (int32_t i = 0; i < Keys; ++i)
            text += data.keys.at(i) + u'=' + data.values.at(i) + QStringLiteral("\r\n");
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_IniWrite3000KeysStringBaseline)->Unit(benchmark::kMicrosecond);

} // namespace
