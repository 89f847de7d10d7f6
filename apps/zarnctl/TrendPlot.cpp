// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrendPlot.h"

#include "ReportFile.h"
#include "print/HistoryPlot.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

namespace zarnctl {

std::string trendPlot(const zarn::HistoryTable& table,
                      const std::vector<zarn::HistoryWarning>& warnings, const zarn::TLStr& texts,
                      PlotFormat format) {
    guiApplication();
    const zarn::HistoryPicture picture = zarn::historyPicture(table, warnings, &texts);
    const QSize size = picture.size;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    switch (format) {
    case PlotFormat::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(picture.title);
        QPainter p(&svg);
        zarn::drawPicture(p, picture);
        break;
    }
    case PlotFormat::Png: {
        QImage image(size, QImage::Format_RGB32);
        {
            QPainter p(&image);
            zarn::drawPicture(p, picture);
        }
        image.save(&buffer, "PNG");
        break;
    }
    case PlotFormat::Pdf: {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(96);
        pdf.setPageSize(QPageSize(QSizeF(size.width() * 72.0 / 96, size.height() * 72.0 / 96),
                                  QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setTitle(picture.title);
        QPainter p(&pdf);
        zarn::drawPicture(p, picture);
        break;
    }
    }
    return buffer.data().toStdString();
}

} // namespace zarnctl
