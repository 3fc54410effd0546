/*
 * Walks a window's object tree and swaps the lines of its string lists for those of a translation
 * table. At each object the walk collects a reader and a writer per list, builds a key from class
 * and object names, and writes only when the table's line count equals the current one. The only
 * state set here is the marker property on frames; it changes the keys of everything inside, so
 * frames have to be marked before they are translated.
 */
#include "ui/common/form_translation.h"

#include "core/language.h"
#include "base/string_map.h"

#include <QComboBox>
#include <QListWidget>
#include <QMetaProperty>
#include <QPlainTextEdit>

#include <algorithm>
#include <functional>
#include <map>

namespace {

const char* const FrameMarker = "tessaryTranslationFrame";

bool IsFormOrFrame(const QObject* object)
{
    // A dynamic property: an object that was never marked yields an invalid value, which reads as
    // false.
    if (object->property(FrameMarker).toBool())
        return true;
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && widget->isWindow();
}

const QObject* OwnerOf(const QObject* object)
{
    for (const QObject* p = object->parent(); p; p = p->parent())
        if (IsFormOrFrame(p))
            return p;
    return nullptr;
}

// One string list of an object: how to read and write its lines.
struct TStringListAccess
{
    std::function<QStringList()> read;
    std::function<void(const QStringList&)> write;
};

// The object's string-list properties by name (sorted, as the walk visits them).
std::map<QString, TStringListAccess> StringListsOf(QObject* object)
{
    std::map<QString, TStringListAccess> lists;
    if (auto* combo = qobject_cast<QComboBox*>(object)) {
        lists[QStringLiteral("Items")] = {
            [combo] {
                QStringList lines;
                for (int i = 0; i < combo->count(); ++i)
                    lines.append(combo->itemText(i));
                return lines;
            },
            [combo](const QStringList& lines) {
                // Changes the texts in place, so item data and the selected index stay.
                for (int i = 0; i < lines.size(); ++i)
                    combo->setItemText(i, lines.at(i));
            }};
    } else if (auto* list = qobject_cast<QListWidget*>(object)) {
        lists[QStringLiteral("Items")] = {
            [list] {
                QStringList lines;
                for (int i = 0; i < list->count(); ++i)
                    lines.append(list->item(i)->text());
                return lines;
            },
            [list](const QStringList& lines) {
                for (int i = 0; i < lines.size(); ++i)
                    list->item(i)->setText(lines.at(i));
            }};
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(object)) {
        lists[QStringLiteral("Lines")] = {
            [edit] {
                const QString text = edit->toPlainText();
                // Splitting an empty text would give one empty line, so it counts as no lines and
                // the table's count must then be 0.
                return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
            },
            [edit](const QStringList& lines) { edit->setPlainText(lines.join(QLatin1Char('\n'))); }};
    }
    // Declared string-list properties of our own widgets (radio groups and the like).
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.metaType().id() != QMetaType::QStringList || !property.isWritable())
            continue;
        const char* name = property.name();
        // A property named like an entry made above replaces that entry. The name points into the
        // meta-object's own data, so the lambdas may keep the pointer.
        lists[QString::fromLatin1(name)] = {
            [object, name] { return object->property(name).toStringList(); },
            [object, name](const QStringList& lines) { object->setProperty(name, lines); }};
    }
    return lists;
}

void TranslateLists(QObject* object, const TStringMap& table)
{
    const QString prefix = TranslationKeyPrefix(object);
    for (const auto& [name, access] : StringListsOf(object)) {
        // A combo box "cbMode" in a window of class "TDlgX" reads its count from
        // "TDlgX.cbMode.Items-Count^" and its first line from "TDlgX.cbMode.Items-0".
        const QString key = prefix + QLatin1Char('.') + name;
        bool ok = false;
        const int count = table.get(key + QStringLiteral("-Count^")).toInt(&ok);
        const QStringList lines = access.read();
        // Text that is no number leaves ok false. A differing count skips the whole list, since
        // the writers address existing items by line number.
        if (!ok || count != lines.size())
            continue;
        QStringList translated;
        for (int n = 0; n < count; ++n)
            translated.append(table.get(key + QLatin1Char('-') + QString::number(n)));
        access.write(translated);
    }
}

bool KeepsOwnLists(const QObject* object)
{
    // An object without a tag reads as 0 and is translated; a tag of 3 has bit 0 set and keeps its
    // lists, a tag of 2 does not.
    return (object->property("tag").toInt() & 1) != 0;
}

void Walk(QObject* object, const TStringMap& table)
{
    if (!KeepsOwnLists(object))
        TranslateLists(object, table);
    for (QObject* child : object->children())
        Walk(child, table);
}

} // namespace

QString TranslationKeyPrefix(const QObject* object)
{
    if (IsFormOrFrame(object))
        return QString::fromLatin1(object->metaObject()->className());
    const QObject* owner = OwnerOf(object);
    if (!owner || owner->objectName().isEmpty())
        return QStringLiteral("untitled");
    // The owner is itself a window or frame, so the recursion ends there with its class name.
    // Plain containers in between add nothing to the key, so two objects of the same name under
    // one owner share their keys.
    return TranslationKeyPrefix(owner) + QLatin1Char('.') + object->objectName();
}

void MarkAsTranslationFrame(QObject* frame)
{
    frame->setProperty(FrameMarker, true);
}

void TranslateForm(QObject* form, const TStringMap* table)
{
    if (form && table)
        Walk(form, *table);
}

void TranslateForm(QObject* form)
{
    TranslateForm(form, FormTextTable());
}
