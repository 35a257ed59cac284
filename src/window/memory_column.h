#pragma once
// The memory area of the window: "Mémoire :", the store buttons M1 to M5, the recall rows
// (RM1 to RM5 with the label of their slot) and "RAZ M". It shows the slots it is given and
// reports the presses; the commands are the session's.

#include <array>

#include <QString>
#include <QWidget>

#include "session_view.h"

class QLabel;
class QPushButton;

namespace norvique {

class MemoryColumn : public QWidget {
    Q_OBJECT

public:
    explicit MemoryColumn(QWidget* parent = nullptr);

    QLabel* memo_label;
    std::array<QPushButton*, kMemorySlotCount> memo_buttons{};
    std::array<QPushButton*, kMemorySlotCount> recall_buttons{};
    std::array<QLabel*, kMemorySlotCount> memory_labels{};
    QPushButton* raz_memory_button;

    // Each label shows its slot's text; a recall button is enabled when its slot holds one.
    void show_slots(const std::array<SlotView, kMemorySlotCount>& held);
    void set_store_enabled(bool enabled);

signals:
    // `slot` from 1 to 5.
    void storeRequested(int slot);
    void recallRequested(int slot);
    void clearRequested();

private:
    void show_slot(int slot, const SlotView& shown);
};

} // namespace norvique
