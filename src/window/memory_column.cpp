/*
 * Builds the memory area as two parallel columns and ties each row to a slot numbered from 1. The
 * constructor fills the button and label arrays under one index and turns presses into signals
 * that carry the slot number; nothing is stored or recalled here. State comes back through
 * show_slots, which passes each entry to show_slot, and through set_store_enabled. Until
 * show_slots first runs, the labels are blank and the recall buttons are not yet disabled for
 * empty slots.
 */
#include "memory_column.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "push_button.h"

namespace norvique {

namespace {

constexpr int kSlotLabelCharacters = 10;

QString slot_number(int slot) {
    return QString::number(slot);
}

} // namespace

// Every widget has this one or a frame inside it as its parent, so Qt deletes them all; the public
// pointers and arrays own nothing.
MemoryColumn::MemoryColumn(QWidget* parent) : QWidget(parent) {
    memo_label = new QLabel(QStringLiteral("Mémoire :"), this);
    memo_label->setObjectName(QStringLiteral("memo_label"));

    auto* memo_frame = new QWidget(this);
    memo_frame->setObjectName(QStringLiteral("memo_frame"));
    auto* memo_layout = new QVBoxLayout(memo_frame);
    memo_layout->setContentsMargins(0, 5, 0, 5);
    memo_layout->setSpacing(10);
    for (int i = 0; i < kMemorySlotCount; ++i) {
        const int slot = i + 1;
        // Held in a local so that constData() stays valid during the call; make_button copies the
        // name into a QString.
        const QByteArray name = "memo_button_" + QByteArray::number(slot);
        memo_buttons[i] = make_button(
            QStringLiteral("M") + slot_number(slot), name.constData(), memo_frame,
            QStringLiteral("M%1 : enregistrer le résultat dans la mémoire %1").arg(slot),
            QStringLiteral("Enregistrer le résultat affiché dans la mémoire %1").arg(slot));
        memo_layout->addWidget(memo_buttons[i]);
        // The lambda captures slot by value, so each button keeps its own number: the third one,
        // at i = 2, emits 3.
        connect(memo_buttons[i], &QPushButton::clicked, this,
                [this, slot] { emit storeRequested(slot); });
    }

    auto* recall_frame = new QWidget(this);
    recall_frame->setObjectName(QStringLiteral("recall_frame"));
    auto* recall_layout = new QVBoxLayout(recall_frame);
    recall_layout->setContentsMargins(0, 5, 0, 5);
    recall_layout->setSpacing(10);
    // Measured once, with the font held at construction: if "0" is 8 pixels wide, each label gets
    // 80 pixels. Fixing the width keeps the window from changing size with the stored values; a
    // longer text is cut, and the tooltip holds it whole.
    const int label_width =
        kSlotLabelCharacters * QFontMetrics(font()).horizontalAdvance(QLatin1Char('0'));
    for (int i = 0; i < kMemorySlotCount; ++i) {
        const int slot = i + 1;
        auto* row_frame = new QWidget(recall_frame);
        row_frame->setObjectName(QStringLiteral("row_frame_%1").arg(slot));
        auto* row = new QHBoxLayout(row_frame);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        const QByteArray button_name = "recall_button_" + QByteArray::number(slot);
        recall_buttons[i] = make_button(
            QStringLiteral("RM") + slot_number(slot), button_name.constData(), row_frame,
            QStringLiteral("RM%1 : insérer la mémoire %1").arg(slot),
            QStringLiteral("Insérer le contenu de la mémoire %1 dans la formule").arg(slot));
        memory_labels[i] = new QLabel(row_frame);
        memory_labels[i]->setObjectName(QStringLiteral("memory_label_%1").arg(slot));
        memory_labels[i]->setTextFormat(Qt::PlainText);
        memory_labels[i]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        memory_labels[i]->setFixedWidth(label_width);
        row->addWidget(recall_buttons[i]);
        row->addWidget(memory_labels[i]);
        row->addSpacing(10);
        row->addStretch(1);
        recall_layout->addWidget(row_frame);
        connect(recall_buttons[i], &QPushButton::clicked, this,
                [this, slot] { emit recallRequested(slot); });
    }

    // These texts spell out the number of slots, so they have to change along with
    // kMemorySlotCount.
    raz_memory_button = make_button(QStringLiteral("RAZ M"), "raz_memory_button", this,
                                    QStringLiteral("RAZ M : vider les cinq mémoires"),
                                    QStringLiteral("Vider les cinq mémoires"));
    connect(raz_memory_button, &QPushButton::clicked, this, &MemoryColumn::clearRequested);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(10);
    layout->addWidget(memo_label, 0, Qt::AlignVCenter);
    layout->addSpacing(20);
    layout->addWidget(memo_frame, 0, Qt::AlignVCenter);
    layout->addSpacing(20);
    layout->addWidget(recall_frame, 0, Qt::AlignVCenter);
    layout->addSpacing(10);
    layout->addWidget(raz_memory_button, 0, Qt::AlignVCenter);
}

void MemoryColumn::set_store_enabled(bool enabled) {
    for (QPushButton* button : memo_buttons) {
        button->setEnabled(enabled);
    }
}

void MemoryColumn::show_slots(const std::array<SlotView, kMemorySlotCount>& held) {
    for (int i = 0; i < kMemorySlotCount; ++i) {
        show_slot(i + 1, held[static_cast<std::size_t>(i)]);
    }
}

// Takes the slot number, not the index, and does not check it: it must lie between 1 and
// kMemorySlotCount.
void MemoryColumn::show_slot(int slot, const SlotView& view) {
    const int i = slot - 1;
    const QString shown = QString::fromStdString(view.text);
    // Set before the early return below, since a slot's held flag may change while its text stays
    // the same.
    recall_buttons[i]->setEnabled(view.held);
    if (memory_labels[i]->text() == shown) {
        return;
    }
    memory_labels[i]->setText(shown);
    memory_labels[i]->setToolTip(shown);
    // The label's visible text first, then which slot it shows.
    memory_labels[i]->setAccessibleName(shown + QStringLiteral(" (mémoire %1)").arg(slot));
}

} // namespace norvique
