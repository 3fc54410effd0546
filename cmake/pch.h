// Precompiled for every target: the standard and Qt Core headers nearly every file pulls in.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
