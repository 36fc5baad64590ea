#pragma once

#include "platform/sql_connection.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class SqlDialect;

// What a form remembers of the row it shows: a digest of the row's stored columns as the
// database gave them. A save compares it with the row as it is now, inside the save's own
// transaction, so that one user's changes are never overwritten unseen by another's.
namespace RowCheck {

// Where a table's stored columns stand in a row read with ExpandCalcFields(GetFieldList(
// table)) at its start, and the statement that reads them again. Made once when a record is
// loaded and kept with it, so that the save that follows does not read the catalogue again.
class Layout {
public:
    // fieldList: GetFieldList(table, d), when the caller has it already.
    Layout(const QString& table, const SqlDialect& d, const QString& fieldList = QString());

    // The SELECT of the stored columns of row id (FOR UPDATE on a server: the row stays
    // locked until the transaction ends).
    QString currentRowQuery(qint64 id) const;

private:
    friend QByteArray fingerprintOfLoaded(const Layout&, const std::vector<SqlValue>&);
    friend std::optional<QByteArray> currentFingerprint(SqlConnection&, const Layout&, qint64);

    std::vector<bool> m_stored; // for every item of the field list: a stored column, not calculated
    bool m_anyStored = false;
    bool m_server = false;
    QString m_query; // up to the id
};

// The digest of the table's stored columns in a row read as the layout says.
QByteArray fingerprintOfLoaded(const Layout& layout, const std::vector<SqlValue>& row);

// The row's digest as it is in the database now; nothing when the row is gone. On a server
// the row stays locked against other writers until the transaction ends.
std::optional<QByteArray> currentFingerprint(SqlConnection& db, const Layout& layout, qint64 id);

} // namespace RowCheck
