#pragma once

#include <QString>

class QObject;
class TStringMap;

// Replaces the designed lines of the string lists of a window or frame and of
// everything inside it (combo-box and list items, text lines) by the lines of
// the language file. Captions and other single texts keep their designed values.
//
// Keys: a window (any top-level widget) or a frame (a widget marked with
// MarkAsTranslationFrame) is keyed by its class name; any other object by its
// owner's key, ".", and its object name, where its owner is the nearest
// enclosing window or frame. An owner without a name gives the root
// "untitled". The lines of a list with key K come from K + "-Count^" (must
// equal the current line count) and K + "-" + n.
//
// An object whose integer property "tag" has bit 0 set keeps its own lists;
// the objects inside it are still translated.

// Uses the language file's table; nothing happens without a language file.
void TranslateForm(QObject* form);
void TranslateForm(QObject* form, const TStringMap* table);

// Frames are reusable parts of windows: their contents are keyed under the
// frame's class name whatever window holds them.
void MarkAsTranslationFrame(QObject* frame);

// The key prefix of an object (root and ownership path).
QString TranslationKeyPrefix(const QObject* object);
