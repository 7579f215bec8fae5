/*
 * Presents the user log to Qt views as a table that reads a record when a view asks for it,
 * instead of loading the file. A view's request reaches data(), which gets the record through
 * FilaEnCache and picks the field for the column or role. The row count starts at 0, so the table
 * stays empty until Rellenar is first called.
 */
#include "desktop/main/ModeloLog.h"

#include <limits>

TModeloLog::TModeloLog(const std::string& rutaLogUsuario, QObject* parent)
    : QAbstractTableModel(parent), FLector(std::make_unique<TLectorLogUsuario>(rutaLogUsuario)) {}

int TModeloLog::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FFilas; }

int TModeloLog::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : NumColumnas; }

// The reference points into the one cached record, so a call for another row overwrites what an
// earlier caller still holds.
const TLectorLogUsuario::TFila& TModeloLog::FilaEnCache(int fila) const {
    // The view asks for every column and role of a row in turn: one read
    // serves them all.
    if (fila != FFilaCache) {
        FCache = FLector->Fila(static_cast<uint64_t>(fila));
        // Set after the read, so a read that throws never marks the row as cached.
        FFilaCache = fila;
    }
    return FCache;
}

QVariant TModeloLog::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= FFilas) return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != kRolNivel) return {};
    const auto& f = FilaEnCache(index.row());
    if (role == kRolNivel) return f.nivel;
    // The row's tooltip is its whole message, wrapped (rich text wraps; the
    // message itself is escaped, so a shop's markup shows as written).
    if (role == Qt::ToolTipRole)
        return f.mensaje.empty() ? QVariant()
                                 : QVariant(QStringLiteral("<p>") + QString::fromStdString(f.mensaje).toHtmlEscaped() +
                                            QStringLiteral("</p>"));
    switch (index.column()) {
        case ColHora: return QString::fromStdString(f.hora);
        case ColUsuario: return QString::fromStdString(f.usuario);
        case ColBBDD: return QString::fromStdString(f.bbdd);
        case ColMensaje: return QString::fromStdString(f.mensaje);
        default: return {};
    }
}

QVariant TModeloLog::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case ColHora: return QStringLiteral("Hora");
        case ColUsuario: return QStringLiteral("Usuario");
        case ColBBDD: return QStringLiteral("BBDD");
        case ColMensaje: return QStringLiteral("Mensaje");
        default: return QString();
    }
}

void TModeloLog::Rellenar() {
    uint64_t registros = FLector->NumeroRegistros();
    if (registros > static_cast<uint64_t>(std::numeric_limits<int>::max()))
        registros = static_cast<uint64_t>(std::numeric_limits<int>::max());
    const int nuevas = static_cast<int>(registros);
    if (nuevas == FFilas) return;
    // After a shrink the same row number can mean another record, so the cached one is dropped
    // before views ask again.
    FFilaCache = -1;
    if (nuevas > FFilas) {
        // Qt takes the first and last new row, both inclusive: growing from 3 rows to 5 announces
        // rows 3 and 4. The count must change between the begin and end calls.
        beginInsertRows(QModelIndex(), FFilas, nuevas - 1);
        FFilas = nuevas;
        endInsertRows();
    } else {
        beginResetModel();
        FFilas = nuevas;
        endResetModel();
    }
    emit Rellenado();
}
