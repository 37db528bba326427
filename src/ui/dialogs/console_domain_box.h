#pragma once
// A pure selection list over one value domain: each item carries its value, nothing can be
// typed. A stored value outside the domain shows no selection and reads back as "none", so
// the caller can keep what the record holds instead of inventing a value.

#include "model/value_domains.h"

#include <QComboBox>

#include <optional>
#include <span>

namespace orvo::ui {

class ConsoleDomainBox : public QComboBox {
    Q_OBJECT
public:
    explicit ConsoleDomainBox(std::span<const DomainEntry> domain, QWidget* parent = nullptr);

    void SetValue(int value);
    // The value of the selected item; empty when nothing is selected.
    std::optional<int> Value() const;
};

}  // namespace orvo::ui
