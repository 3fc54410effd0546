/*
 * Edits the effect renderers of one layer in place: list, check boxes and settings panel work on
 * the vector inside the layer's TLayerEffectStack, so changes take effect before OK. initialize
 * must run first; it copies the layer's settings and fills the list. Row i of the list stands for
 * renderer i of the vector, and adding, removing or moving ends in fillList, which rebuilds the
 * rows and hands the selected one to selectEntry. accept turns the copy into an undo step, while
 * done with any other result assigns the copy back.
 */
#include "ui/dialogs/dlg_layer_render_options.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/layer_operation.h"
#include "model/history/operation_history.h"
#include "model/project/project.h"
#include "model/render/layer_effect_renderer.h"
#include "model/render/layer_effect_stack.h"
#include "ui/dialogs/effect_settings_panels.h"

namespace {

// The effect types in the order the type combo offers them, with their captions.
struct TEffectType
{
    // Holds the address rather than the string, because the QString constants are defined
    // elsewhere and may be constructed after this table; they are read only once a dialog is
    // built.
    const QString* id;
    const char* captionKey;
};
const TEffectType EffectTypes[] = {
    {&TLayerEffectStack::StrokeEffectId, "STRING_CONST.layers.effectRenderer.caption.strokeEffectRenderer"},
    {&TLayerEffectStack::ExternalProjectEffectId,
     "STRING_CONST.layers.effectRenderer.caption.externalProjectEffectRenderer"},
    {&TLayerEffectStack::IndexAddEffectId, "STRING_CONST.layers.effectRenderer.caption.indexAddEffectRenderer"},
    {&TLayerEffectStack::DropShadowEffectId, "STRING_CONST.layers.effectRenderer.caption.dropShadowEffectRenderer"},
    {&TLayerEffectStack::LayerMaskEffectId, "STRING_CONST.layers.effectRenderer.caption.layerMaskEffectRenderer"},
};

// Gives the stack's own vector, so erasing or inserting through the pointer changes the layer.
// Null stands for no layer or no effect stack, and callers test for it.
std::vector<std::unique_ptr<TLayerEffectRenderer>>* RenderersOf(TProjectLayer* layer)
{
    TLayerEffectStack* stack = layer != nullptr ? TLayerEffectStack::of(*layer) : nullptr;
    return stack != nullptr ? &stack->getEffectRenderers() : nullptr;
}

} // namespace

TDlgLayerRenderOptions::TDlgLayerRenderOptions(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgLayerRenderOptions"));
    setWindowTitle(tr("Layer Effect Settings"));
    auto* layout = new QVBoxLayout(this);
    FList = new QListWidget(this);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setDragDropMode(QAbstractItemView::InternalMove);
    // Drop events reach the viewport and not the list itself, so the filter has to sit there.
    FList->viewport()->installEventFilter(this);
    layout->addWidget(FList);
    FEmptyLabel = new QLabel(
        tr("No Effect Definitions available. \r\nPlease select an Effect Type and use \"Add\" to create one."), this);
    FEmptyLabel->setWordWrap(true);
    layout->addWidget(FEmptyLabel);
    auto* row = new QHBoxLayout();
    FTypes = new QComboBox(this);
    row->addWidget(FTypes, 1);
    FAdd = new QPushButton(tr("Add"), this);
    FRemove = new QPushButton(tr("Remove"), this);
    row->addWidget(FAdd);
    row->addWidget(FRemove);
    layout->addLayout(row);
    FSettingsGroup = new QGroupBox(tr("Settings for selected Effect"), this);
    auto* groupLayout = new QVBoxLayout(FSettingsGroup);
    FSettingsScrollbox = new QScrollArea(FSettingsGroup);
    FSettingsScrollbox->setWidgetResizable(true);
    groupLayout->addWidget(FSettingsScrollbox);
    layout->addWidget(FSettingsGroup, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    for (const TEffectType& type : EffectTypes)
        FTypes->addItem(GetText(QString::fromLatin1(type.captionKey)), *type.id);
    FTypes->setCurrentIndex(0);

    connect(FAdd, &QPushButton::clicked, this, [this]() { addEffect(); });
    connect(FRemove, &QPushButton::clicked, this, [this]() { removeSelectedEffect(); });
    connect(FList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!FFilling)
            selectEntry(row);
    });
    // itemChanged also fires while fillList sets flags and check states, and a half-filled list
    // must not be written back to the renderers.
    connect(FList, &QListWidget::itemChanged, this, [this](QListWidgetItem*) {
        if (!FFilling)
            checkStateChanged();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &TDlgLayerRenderOptions::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TDlgLayerRenderOptions::reject);
}

TDlgLayerRenderOptions::~TDlgLayerRenderOptions() = default;

void TDlgLayerRenderOptions::initialize(TProject* project, TProjectLayer* layerEntry)
{
    FProject = project;
    FLayerEntry = layerEntry;
    FLayerCopyFromStartup.reset();
    if (layerEntry != nullptr) {
        FLayerCopyFromStartup =
            std::make_unique<TProjectLayer>(layerEntry->layerStack(), layerEntry->layerType());
        FLayerCopyFromStartup->assignSettings(*layerEntry, true);
    }
    fillList();
}

// Rebuilds the rows from the vector and finds the selection again by comparing renderer addresses,
// so callers set FSelectedRenderer beforehand. A pointer that is set but not found ends in row -1
// and no panel; a null pointer with entries present falls back to row 0.
void TDlgLayerRenderOptions::fillList()
{
    FFilling = true;
    FList->clear();
    auto* renderers = RenderersOf(FLayerEntry);
    int selectedRow = -1;
    if (renderers != nullptr)
        for (size_t i = 0; i < renderers->size(); ++i) {
            TLayerEffectRenderer* renderer = (*renderers)[i].get();
            auto* item = new QListWidgetItem(renderer->getCaption(), FList);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
            item->setCheckState(renderer->enabled() ? Qt::Checked : Qt::Unchecked);
            if (renderer == FSelectedRenderer)
                selectedRow = static_cast<int>(i);
        }
    const int count = FList->count();
    FEmptyLabel->setVisible(count == 0);
    FAdd->setEnabled(FLayerEntry != nullptr && count < MaxEffects);
    FFilling = false;
    if (FSelectedRenderer == nullptr && count > 0)
        selectedRow = 0;
    FList->setCurrentRow(selectedRow);
    // setCurrentRow emits nothing when the row does not change, for instance -1 on an empty list,
    // so the panel is brought up to date directly. If the signal did fire for a valid row, this
    // second call returns early.
    selectEntry(selectedRow);
}

void TDlgLayerRenderOptions::selectEntry(int index)
{
    auto* renderers = RenderersOf(FLayerEntry);
    if (renderers == nullptr || index < 0 || index >= static_cast<int>(renderers->size())) {
        delete FCurrentSettingsFrame;
        FCurrentSettingsFrame = nullptr;
        FSelectedRenderer = nullptr;
        return;
    }
    TLayerEffectRenderer* renderer = (*renderers)[static_cast<size_t>(index)].get();
    // Keeps the panel when the same renderer is chosen again, as fillList can ask twice for one
    // row. Callers that need a fresh panel delete it and null the pointer first.
    if (renderer == FSelectedRenderer && FCurrentSettingsFrame != nullptr)
        return;
    delete FCurrentSettingsFrame;
    // The panel leaves its unique_ptr because QScrollArea::setWidget takes ownership. The member
    // is then a plain pointer that has to be nulled or replaced after each delete.
    FCurrentSettingsFrame = CreateEffectSettingsPanel(renderer, FSettingsScrollbox).release();
    FSettingsScrollbox->setWidget(FCurrentSettingsFrame);
    FSelectedRenderer = renderer;
}

void TDlgLayerRenderOptions::checkStateChanged()
{
    auto* renderers = RenderersOf(FLayerEntry);
    if (renderers == nullptr)
        return;
    // Pairs rows and renderers by index and writes every row, not just the changed one; this
    // relies on fillList having kept both in the same order.
    for (int i = 0; i < FList->count() && i < static_cast<int>(renderers->size()); ++i)
        (*renderers)[static_cast<size_t>(i)]->setEnabled(FList->item(i)->checkState() == Qt::Checked);
    updateAllViews();
}

void TDlgLayerRenderOptions::addEffect()
{
    TLayerEffectStack* stack = FLayerEntry != nullptr ? TLayerEffectStack::of(*FLayerEntry) : nullptr;
    if (stack == nullptr || static_cast<int>(stack->getEffectRenderers().size()) >= MaxEffects)
        return;
    TLayerEffectRenderer* added =
        stack->addEffectRenderer(FTypes->currentData().toString(), FProject, FLayerEntry);
    if (added == nullptr)
        return;
    added->setEnabled(true);
    stack->setEnableEffects(true);
    FSelectedRenderer = added;
    // The new renderer is already set as the selection, so selectEntry would keep the old panel;
    // removing it here forces a new one.
    delete FCurrentSettingsFrame;
    FCurrentSettingsFrame = nullptr;
    fillList();
    updateAllViews();
}

void TDlgLayerRenderOptions::removeSelectedEffect()
{
    auto* renderers = RenderersOf(FLayerEntry);
    const int row = FList->currentRow();
    if (renderers == nullptr || row < 0 || row >= static_cast<int>(renderers->size()))
        return;
    // The panel was made for this renderer, so it goes before erase destroys the renderer.
    delete FCurrentSettingsFrame;
    FCurrentSettingsFrame = nullptr;
    // Null makes fillList choose row 0: removing row 2 of 4 leaves three rows with the first one
    // selected.
    FSelectedRenderer = nullptr;
    renderers->erase(renderers->begin() + row);
    fillList();
    updateAllViews();
}

void TDlgLayerRenderOptions::moveEffect(int fromIndex, int toIndex)
{
    auto* renderers = RenderersOf(FLayerEntry);
    if (renderers == nullptr || renderers->empty() || fromIndex < 0
        || fromIndex >= static_cast<int>(renderers->size()))
        return;
    const int last = static_cast<int>(renderers->size()) - 1;
    // A target outside the list means its end; eventFilter passes -1 for a drop on empty space.
    toIndex = toIndex < 0 || toIndex > last ? last : toIndex;
    if (fromIndex == toIndex)
        return;
    std::unique_ptr<TLayerEffectRenderer> moved = std::move((*renderers)[static_cast<size_t>(fromIndex)]);
    renderers->erase(renderers->begin() + fromIndex);
    // toIndex is the final position, counted after the erase. With A, B, C, D, moving 0 to 2
    // leaves B, C, D and inserts A at 2, giving B, C, A, D; for 3 the insert position equals end
    // and A is appended.
    renderers->insert(renderers->begin() + toIndex, std::move(moved));
    FSelectedRenderer = (*renderers)[static_cast<size_t>(toIndex)].get();
    fillList();
    updateAllViews();
}

bool TDlgLayerRenderOptions::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FList->viewport()) {
        if (event->type() == QEvent::MouseButtonPress)
            FDragStartPoint = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const int from = FList->indexAt(FDragStartPoint).row();
            const QModelIndex target = FList->indexAt(drop->position().toPoint());
            // IgnoreAction tells the source of the drag that nothing was moved; after a move
            // action the view would remove the dragged row by itself.
            drop->setDropAction(Qt::IgnoreAction);
            drop->accept();
            moveEffect(from, target.isValid() ? target.row() : -1);
            // Swallowing the event keeps QListWidget from moving its items, as moveEffect deals
            // with the vector and rebuilds the rows from it.
            return true;
        }
    }
    return TBaseDialog::eventFilter(watched, event);
}

void TDlgLayerRenderOptions::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    loadPosition();
}

void TDlgLayerRenderOptions::done(int result)
{
    if (isVisible())
        savePosition();
    // Cancel, Escape and the window's close button all end here.
    if (result != QDialog::Accepted)
        restoreStartupSettings();
    TBaseDialog::done(result);
}

void TDlgLayerRenderOptions::restoreStartupSettings()
{
    // The panel goes first because assignSettings may replace the renderer it was made for.
    delete FCurrentSettingsFrame;
    FCurrentSettingsFrame = nullptr;
    FSelectedRenderer = nullptr;
    if (FLayerEntry == nullptr || !FLayerCopyFromStartup)
        return;
    FLayerEntry->assignSettings(*FLayerCopyFromStartup, true);
    FLayerCopyFromStartup.reset();
    updateAllViews();
}

void TDlgLayerRenderOptions::updateAllViews()
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueActiveFramePixelDisplay}));
}

void TDlgLayerRenderOptions::accept()
{
    updateAllViews();
    TOperationHistory* history = FProject != nullptr ? TOperationHistory::of(*FProject) : nullptr;
    if (FLayerEntry != nullptr && FLayerCopyFromStartup && history != nullptr) {
        // The undo step has to capture the layer as it was before the dialog, yet the layer
        // already holds the edits. They are parked in a temporary layer, the start-up settings go
        // back for the call to store, and then the edits return.
        TProjectLayer edited(FLayerEntry->layerStack(), FLayerEntry->layerType());
        edited.assignSettings(*FLayerEntry, true);
        FLayerEntry->assignSettings(*FLayerCopyFromStartup, true);
        auto step = std::make_unique<TLayerOperation>(history, QString(), FLayerEntry, lotChangeSettings);
        const bool stored = step->store();
        FLayerEntry->assignSettings(edited, true);
        if (stored)
            history->append(std::move(step));
    }
    // The edited settings stay.
    FLayerCopyFromStartup.reset();
    delete FCurrentSettingsFrame;
    FCurrentSettingsFrame = nullptr;
    TBaseDialog::accept();
}
