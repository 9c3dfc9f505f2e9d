// The change documentation window "Änderungsdokumentation": a one-line remark on why the test
// parameters were changed and, optionally, the string and element it concerns. Created once and
// reused; for the same test it keeps the last entries so a repeated change need not be typed
// again.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TFoDoku : public QDialog {
    Q_OBJECT

public:
    explicit TFoDoku(QWidget *parent = nullptr);

    // Runs the window for the test Auftrag. False when cancelled (nothing changes). True when
    // closed with OK; with a remark that is not empty, Text becomes the trimmed remark, Strang
    // and Element the numbers typed (a string field that is no integer leaves both, an element
    // field that is no integer leaves Element), and Gesamtzyklen the total-cycles field when it
    // was given > 0. An empty remark changes nothing.
    bool DokuAbfragen(QString &Text, int &Strang, int &Element, qint32 Auftrag, int &Gesamtzyklen);

    // The test of the last accepted remark; 0 at start.
    qint32 LetzterAuftrag = 0;

    QLabel *Label4;
    QLineEdit *EdDoku;
    QLabel *Label1;
    QLabel *Label3;
    QLineEdit *EDStrang;
    QLabel *Label2;
    QLineEdit *EdElement;
    QLabel *Label5;
    QSpinBox *EDGesamt;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void uebernehmen(QString &Text, int &Strang, int &Element, qint32 Auftrag, int &Gesamtzyklen);
};
