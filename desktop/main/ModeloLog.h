#pragma once
// The log list's model: one row per whole record of the user log, each read
// from the file when the view draws it. It holds only the row count, which
// changes by a refill alone.
#include <QAbstractTableModel>

#include <cstdint>
#include <memory>
#include <string>

#include "desktop/main/LectorLogUsuario.h"

class TModeloLog : public QAbstractTableModel {
    Q_OBJECT
public:
    // The level of a row (0 to 3, -1 none), for the window's icons.
    static constexpr int kRolNivel = Qt::UserRole + 1;
    enum Columna { ColIcono = 0, ColHora, ColUsuario, ColBBDD, ColMensaje, NumColumnas };

    // Raises rtl::Exception when the user log cannot be opened for reading.
    explicit TModeloLog(const std::string& rutaLogUsuario, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Takes the row count from the file's size again. Growth adds rows; a
    // file that shrank (emptied by a program's start or the service's size
    // limit) resets the list. Emits Rellenado when the count changed.
    void Rellenar();

    const TLectorLogUsuario& Lector() const { return *FLector; }

signals:
    void Rellenado();

private:
    const TLectorLogUsuario::TFila& FilaEnCache(int fila) const;

    std::unique_ptr<TLectorLogUsuario> FLector;
    int FFilas = 0;
    mutable int FFilaCache = -1;
    mutable TLectorLogUsuario::TFila FCache;
};
