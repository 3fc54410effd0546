// Precompiled for every test executable, after pch.h: GoogleTest and the Qt file
// classes most test files use.
#pragma once
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
