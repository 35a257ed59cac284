#pragma once
// The memory area of the window: "Mémoire :", the store buttons M1 to M5, the recall rows
// (RM1 to RM5 with the label of their slot) and "RAZ M", with their commands.

#include <array>
#include <optional>

#include <QString>
#include <QWidget>

#include "memory_file.h"
#include "number.h"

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

    // Start-up: the slots as the file holds them (the file is created empty when absent).
    void initialize_memory_buttons();
    // `slot` from 1 to 5. Stores the canonical text of `value`; nothing changes on failure.
    void save_to_memory(int slot, const std::optional<Number>& value);
    // Empties the result label (through recallStarted), then inserts the slot's text as the
    // file holds it now (through recalled).
    void recall_from_memory(int slot);
    // Five empty slots.
    void clear_memory();

    // The store buttons follow the evaluation command.
    void set_store_enabled(bool enabled);

signals:
    void storeRequested(int slot);
    void recallStarted();
    void recalled(const QString& text);

private:
    void show_slot(int slot, const std::optional<std::string>& text);
};

} // namespace norvique
