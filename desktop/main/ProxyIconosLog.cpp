/*
 * Adds an icon to the log's icon column, chosen from the level that the source model returns under
 * kRolNivel, and passes every other request through unchanged.
 */
#include "desktop/main/ProxyIconosLog.h"

#include <QApplication>
#include <QStyle>

#include "desktop/main/ModeloLog.h"

QVariant TProxyIconosLog::data(const QModelIndex& index, int role) const {
    if (role == Qt::DecorationRole && index.column() == TModeloLog::ColIcono) {
        const QVariant v = QIdentityProxyModel::data(index, TModeloLog::kRolNivel);
        // An invalid value must become -1, because toInt() would turn it into 0 and draw the
        // critical icon.
        const int nivel = v.isValid() ? v.toInt() : -1;
        QStyle* estilo = QApplication::style();
        switch (nivel) {
            case 0: return estilo->standardIcon(QStyle::SP_MessageBoxCritical);
            case 1: return estilo->standardIcon(QStyle::SP_MessageBoxWarning);
            case 2: return estilo->standardIcon(QStyle::SP_MessageBoxInformation);
            case 3: return estilo->standardIcon(QStyle::SP_DialogApplyButton);
            default: return {};
        }
    }
    return QIdentityProxyModel::data(index, role);
}
