// The position grid of one string: six rows with the position numbers as fixed row headers, a
// check box per row (position active) and the temperature assignment of the position, a whole
// number 0..255 that the cell editor refuses to exceed.
#pragma once

#include <QStyledItemDelegate>
#include <QTableWidget>

class TPositionsgrid : public QTableWidget {
    Q_OBJECT

public:
    static constexpr int Zeilen = 6;
    static constexpr int SpalteBelegt = 0;    // the check box
    static constexpr int SpalteZuordnung = 1; // the temperature assignment

    // Strang 1..3: row r shows position r+1, r+11 or r+21.
    explicit TPositionsgrid(int strang, QWidget *parent = nullptr);

    int Strang() const { return m_strang; }
    int Position(int zeile) const { return (m_strang - 1) * 10 + zeile + 1; }

    bool Belegt(int zeile) const;
    void SetzeBelegt(int zeile, bool belegt);

    QString Zuordnungstext(int zeile) const;
    void SetzeZuordnung(int zeile, int wert);
    // The assignment as a byte: an empty cell or "-" counts 0, a decimal number is rounded.
    // False, with the reason in *fehler, when the cell holds no number or one outside 0..255.
    bool Zuordnung(int zeile, quint8 &wert, QString *fehler = nullptr) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int m_strang;
};

// The editor of an assignment cell: a spin field that takes whole numbers 0..255 only.
class TZuordnungDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
};
