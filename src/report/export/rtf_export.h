#pragma once

#include "report/export/export_filter.h"

// A rich text document: one section per report page with the page's size; texts in clear text
// boxes at their places with their fonts (the one-line texts of a row sharing one box), fills,
// frame sides, lines and check boxes as drawings, pictures embedded in frames.
class RtfExportFilter : public ExportFilter {
public:
    QString key() const override { return QStringLiteral("rtf"); }
    QString caption() const override;
    QString extension() const override { return QStringLiteral("rtf"); }

protected:
    bool write(const PageDocument& pages, const ReportProgress& progress) override;
};
