#include "actions/row_check.h"

#include "catalogue/catalogue.h"
#include "platform/sql_dialect.h"

#include <QCryptographicHash>
#include <QtEndian>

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

RowCheck::Layout::Layout(const QString& table, const QString& fieldList) : m_table(table)
{
    // GetFieldList gives "[t].[f]" items in catalogue order; the calculated ones are
    // expressions in the loaded row, not columns.
    const QString list = fieldList.isNull() ? GetFieldList(table) : fieldList;
    if (list.isEmpty())
        return;
    const qsizetype prefix = table.size() + 4; // "[" + table + "].["
    QString name = table + u'.';
    const qsizetype nameStart = name.size();
    for (const QStringView text : QStringView(list).split(u',')) {
        const QStringView field = text.mid(prefix, text.size() - prefix - 1);
        name.resize(nameStart);
        name += field;
        const bool stored = !IsCalcField(name);
        m_fields.push_back(field.toString());
        m_stored.push_back(stored);
        m_anyStored = m_anyStored || stored;
    }
}

QString RowCheck::Layout::currentRowQuery(const SqlDialect& d, qint64 id) const
{
    if (m_queryDialect != &d) {
        // With no stored column the id alone tells whether the row is still there.
        QString columns;
        for (size_t i = 0; i < m_fields.size(); ++i)
            if (m_stored[i])
                columns += d.column(m_table, m_fields[i]) + u',';
        if (columns.isEmpty())
            columns = d.name(m_table) + QStringLiteral(".id,");
        columns.chop(1);
        m_query = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + d.name(m_table)
                  + QStringLiteral(" WHERE ") + d.name(m_table) + QStringLiteral(".id=");
        m_queryDialect = &d;
    }
    QString sql = m_query + QString::number(id);
    if (!d.isSqlite())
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
    const QueryResult result = db.query(layout.currentRowQuery(db.dialect(), id));
    if (result.isEmpty())
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (layout.m_anyStored)
        for (const SqlValue& value : result.rows.front())
            addValue(hash, value);
    return hash.result();
}
