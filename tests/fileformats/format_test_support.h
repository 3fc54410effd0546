#pragma once

// Shared pieces of the format tests: a bus, the English texts and a scratch
// folder per test; byte helpers; frames with known content; outside programs.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>

#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/image/frame.h"

namespace formats_test {

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Runs a program; false when it is missing, fails or takes more than a minute.
inline bool RunProgram(const QString& program, const QStringList& args, QByteArray* output = nullptr)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000))
        return false;
    if (output != nullptr)
        *output = process.readAllStandardOutput() + process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The system Python, which carries Pillow (the user's may not).
inline QString PythonWithPillow()
{
    for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")})
        if (RunProgram(candidate, {QStringLiteral("-c"), QStringLiteral("import PIL")}))
            return candidate;
    return QString();
}

inline QString Tool(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

// Requires the outside program: the test fails (rather than silently skipping)
// when scripts/deps has not installed it.
#define REQUIRE_TOOL(path)                                                                                     \
    if ((path).isEmpty())                                                                                      \
        GTEST_FAIL() << "outside program missing; run ./scripts/deps";

// A palette of distinct colours and a frame whose pixels follow a seed.
inline TRGBTable8 TestPalette(uint32_t seed)
{
    TRGBTable8 table{};
    std::mt19937 random(seed);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = TRGBTableEntry{uint8_t(i), uint8_t(random()), uint8_t(255 - i), 0};
    return table;
}

inline std::unique_ptr<TFrame> TestFrame(int32_t width, int32_t height, uint32_t seed, int32_t colors)
{
    auto frame = std::make_unique<TFrame>();
    frame->resize(width, height);
    frame->setPalette(TestPalette(seed), fpsOverrideBackup);
    std::mt19937 random(seed * 7 + 1);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            frame->setPixel(x, y, uint8_t(random() % uint32_t(colors)));
    return frame;
}

inline uint32_t RgbAt(const TFrame& frame, int32_t x, int32_t y)
{
    const TRGBTableEntry e = frame.getRgbTableEntry(frame.getPixel(x, y));
    return (uint32_t(e.red) << 16) | (uint32_t(e.green) << 8) | e.blue;
}

// Same size and the same colour at every pixel (indexes may differ).
inline ::testing::AssertionResult SameColors(const TFrame& a, const TFrame& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return ::testing::AssertionFailure() << "sizes " << a.width() << "x" << a.height() << " and " << b.width()
                                             << "x" << b.height();
    for (int32_t y = 0; y < a.height(); ++y)
        for (int32_t x = 0; x < a.width(); ++x)
            if (RgbAt(a, x, y) != RgbAt(b, x, y))
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << ": " << std::hex << RgbAt(a, x, y)
                                                     << " vs " << RgbAt(b, x, y);
    return ::testing::AssertionSuccess();
}

// Records the message boxes and notifications that model code asks for.
class TUiRequestRecorder
{
public:
    TUiRequestRecorder()
    {
        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
            return dynamic_cast<const TMessagePopupEvent*>(&event) != nullptr
                   || dynamic_cast<const TNotificationDisplayEvent*>(&event) != nullptr;
        };
        handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
            if (auto* popup = dynamic_cast<TMessagePopupEvent*>(&event))
                messages.push_back(popup->text());
            else if (auto* note = dynamic_cast<TNotificationDisplayEvent*>(&event))
                notifications.push_back(note->text());
        };
        FHandler = AppEventQueue()->addHandler(std::move(handler));
    }
    ~TUiRequestRecorder() { AppEventQueue()->removeHandler(FHandler); }

    QStringList messages;
    QStringList notifications;

private:
    TAppEventHandler* FHandler = nullptr;
};

class FormatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeAppEventQueue();
        InitializeTextResources(QString());
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        TearDownTextResources();
        TearDownAppEventQueue();
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

// Every truncation of the bytes, then seeded byte flips: the reader must end
// with an error text or a read, never a crash, each within the time limit.
inline void ForEveryDamage(const QByteArray& good, uint32_t seed, int32_t flips,
                           const std::function<void(const QByteArray&)>& read)
{
    for (qsizetype length = 0; length < good.size(); ++length)
        read(good.left(length));
    std::mt19937 random(seed);
    for (int32_t i = 0; i < flips; ++i) {
        QByteArray damaged = good;
        const int32_t changes = 1 + int32_t(random() % 4);
        for (int32_t c = 0; c < changes; ++c)
            damaged[qsizetype(random() % uint32_t(damaged.size()))] = char(random());
        read(damaged);
    }
}

} // namespace formats_test
