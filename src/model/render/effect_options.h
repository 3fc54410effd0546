#pragma once

// The option maps of the layer effects: every option is a text value under
// baseKey + option name. Writing uses one fixed form per kind of value;
// reading takes what other versions wrote as well and falls back to the
// given default when a key is absent or its value does not parse.
//
// Floating values are written with "." whatever the user's regional settings
// say, and read with either "." or ",", so that a file moves between machines.

#include <QString>

#include <cstdint>

#include "base/hash_map.h"

using TEffectOptionMap = THashMap<QString, QString>;

namespace EffectOptions
{
// The base flags: "True" / "False".
QString flagText(bool value);
// The effects' own Booleans: "-1" / "0".
QString booleanText(bool value);
QString integerText(int64_t value);
// Upper-case hexadecimal, at least four digits, no prefix.
QString colorText(uint32_t value);
// Shortest general form, up to 15 significant digits, "." as separator.
QString floatText(double value);

// A number other than 0 or "True" in any case is true, 0 or "False" is false.
bool readBoolean(const TEffectOptionMap& options, const QString& key, bool defaultValue);
int32_t readInteger(const TEffectOptionMap& options, const QString& key, int32_t defaultValue);
double readFloat(const TEffectOptionMap& options, const QString& key, double defaultValue);
// Hexadecimal digits of either case; any other character counts as a 0
// digit; absent gives the default.
uint32_t readColor(const TEffectOptionMap& options, const QString& key, uint32_t defaultValue);
// Absent reads as the empty text.
QString readString(const TEffectOptionMap& options, const QString& key);
} // namespace EffectOptions
