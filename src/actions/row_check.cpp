#include "actions/row_check.h"

#include "catalogue/catalogue.h"
#include "platform/sql_dialect.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <algorithm>

namespace {

void addValue(QCryptographicHash& hash, const SqlValue& value)
{
    const char type = static_cast<char>(value.type());
    hash.addData(QByteArrayView(&type, 1));
    switch (value.type()) {
    case SqlValue::Type::Null:
        break;
    case SqlValue::Type::Integer: {
        const qint64 v = qToLittleEndian(value.toInt());
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&v), sizeof v));
        break;
    }
    case SqlValue::Type::Real: {
        const QByteArray text = SqlValue::realText(value.toReal()).toLatin1();
        hash.addData(text);
        break;
    }
    case SqlValue::Type::Text:
    case SqlValue::Type::Blob: {
        const QByteArray bytes = value.toBytes();
        const qint64 size = qToLittleEndian(static_cast<qint64>(bytes.size()));
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&size), sizeof size));
        hash.addData(bytes);
        break;
    }
    }
}

} // namespace

RowCheck::Layout::Layout(const QString& table, const SqlDialect& d, const QString& fieldList)
    : m_server(!d.isSqlite())
{
    const QString list = fieldList.isNull() ? GetFieldList(table, d) : fieldList;
    QString columns;
    if (!list.isEmpty()) {
        const qsizetype items = list.count(u',') + 1;
        const QString prefix = table + u'.';
        const QStringList& calculated = CalcFieldCatalogue();
        const bool anyCalculated = std::any_of(calculated.begin(), calculated.end(),
                                               [&](const QString& line) { return line.startsWith(prefix); });
        if (!anyCalculated) {
            // The common case: every item is a column, and the list selects them as they are.
            m_stored.assign(static_cast<size_t>(items), true);
            columns = list;
        } else {
            // The calculated items are expressions in the loaded row, not columns. The items of
            // SQLite's "[t].[f]" list name the fields.
            const QString plain = GetFieldList(table);
            const qsizetype start = table.size() + 4; // "[" + table + "].["
            for (const QStringView text : QStringView(plain).split(u',')) {
                const QString field = text.mid(start, text.size() - start - 1).toString();
                const bool stored = !IsCalcField(prefix + field);
                m_stored.push_back(stored);
                if (stored)
                    columns += d.column(table, field) + u',';
            }
            columns.chop(1);
        }
    }
    m_anyStored = !columns.isEmpty();
    // With no stored column the id alone tells whether the row is still there.
    if (!m_anyStored)
        columns = d.name(table) + QStringLiteral(".id");
    m_query = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + d.name(table)
              + QStringLiteral(" WHERE ") + d.name(table) + QStringLiteral(".id=");
}

QString RowCheck::Layout::currentRowQuery(qint64 id) const
{
    QString sql = m_query + QString::number(id);
    if (m_server)
        sql += QStringLiteral(" FOR UPDATE");
    return sql;
}

QByteArray RowCheck::fingerprintOfLoaded(const Layout& layout, const std::vector<SqlValue>& row)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (size_t i = 0; i < layout.m_stored.size() && i < row.size(); ++i)
        if (layout.m_stored[i])
            addValue(hash, row[i]);
    return hash.result();
}

std::optional<QByteArray> RowCheck::currentFingerprint(SqlConnection& db, const Layout& layout,
                                                        qint64 id)
{
    // Read straight from the statement: the row is hashed, never kept.
    SqlStatement row = db.prepare(layout.currentRowQuery(id));
    if (!row.step())
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (layout.m_anyStored)
        for (int c = 0; c < row.columnCount(); ++c)
            addValue(hash, row.value(c));
    return hash.result();
}
