#pragma once
// The log list as the window shows it: the level of each row as its icon
// in the first column (error, warning, information, success).
#include <QIdentityProxyModel>

class TProxyIconosLog : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
