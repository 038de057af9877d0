#pragma once

#include <QComboBox>

// The port dialog's entry: a box to type a port or an address into, with the
// computer's serial ports listed below it. Qt on Linux names an editable
// box by the text in it, so a screen reader would say "/dev/pts/7" where the
// entry asks for a port; this box is named by its accessible name (or its
// label) as every other control is, and keeps its text as its value.
class PortBox : public QComboBox
{
    Q_OBJECT

public:
    explicit PortBox(QWidget *parent = nullptr);
};
