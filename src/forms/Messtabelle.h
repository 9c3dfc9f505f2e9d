// The "Tabelle" page: every stored record of the current test (DUT rows, string rows, event
// rows) in a read-only table, oldest first with the newest row selected after each refresh;
// a strip with the buttons "Refresh" and "CSV Export". The operator may move, resize and sort
// the columns; the column layout is kept in the settings file under section "Gridmessungen".
#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <array>

class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTimer;
class TDM418;

// The MESSDATEN rows of one test with the table's captions and display formats. The display
// role shows the formatted text (empty for NULL); the user role holds the value to sort by.
// Rows are kept compact (numbers as doubles, repeated event texts shared), so a long test fits.
class TMessungModell : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    static QString Ueberschrift(int spalte);
    // The text a value shows in a column.
    static QString Formatiert(int spalte, const QVariant &wert);

    // Reads every row of the data module's QueryMessung; on failure the model is empty and
    // false is returned.
    bool Laden(TDM418 &dm);
    // No rows.
    void Leeren();
    // The value of a cell as read from the database; a null QVariant for NULL.
    QVariant Wert(int zeile, int spalte) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct TZeile {
        QDateTime Zeit;
        QString Text;
        std::array<double, 22> Zahl{};
        quint32 Null = 0; // bit c: column c is NULL
    };

    QVector<TZeile> m_zeilen;
};

class TMesstabelle : public QWidget {
    Q_OBJECT

public:
    // Reads the rows through the data module's QueryMessung, whose key is that of the test
    // whose chart data were loaded last. Restores the stored column layout.
    explicit TMesstabelle(TDM418 &dm, QWidget *parent = nullptr);
    ~TMesstabelle() override;

    // Reads all rows of the test again and selects the newest one. A failure is shown in a
    // message box and leaves the table empty; false then.
    bool Refreshmessdatengrid();
    // Shows no rows until the next refresh (another test was loaded).
    void Leeren();

    // The column layout (order, widths, hidden key column, sort column) in the settings file.
    void LadeLayout();
    void SpeichereLayout();

    QPushButton *BtnRefreshMWList;
    QPushButton *BtnExport;
    QTableView *Gridmessungen;
    TMessungModell *Modell;
    QSortFilterProxyModel *Sortierung;

signals:
    // "CSV Export" was pressed.
    void ExportAngefordert();

private:
    void StandardBreiten();
    void NeuesteZeileWaehlen();

    TDM418 &m_dm;
    QTimer *m_layoutSpeichern;
};
