# Most of a unit's compile time went to parsing the same library headers (Qt, the standard library,
# Boost.JSON, QCoro, and GoogleTest in every test). They are parsed once per kind of target instead:
# one precompiled header that every application library reuses, one that every test program and
# the tests' support reuse. A precompiled header is only used with the same definitions it was
# built with, so every target that reuses one also takes its usage requirements (precompiled_usage).
# Only outside libraries' headers belong here: a change to them is a change of the system.

set(orvane_precompiled_headers
    <algorithm> <array> <atomic> <charconv> <chrono> <cmath> <coroutine> <cstddef> <cstdint> <cstdio>
    <cstdlib> <cstring> <ctime> <deque> <exception> <filesystem> <fstream> <functional> <limits> <map>
    <memory> <mutex> <optional> <random> <set> <stdexcept> <stop_token> <string> <string_view>
    <system_error> <thread> <type_traits> <unordered_set> <utility> <variant> <vector>
    <boost/describe/class.hpp> <boost/json/object.hpp> <boost/json/parse.hpp> <boost/json/serialize.hpp>
    <boost/json/value.hpp>
    <QAbstractButton> <QAction> <QApplication> <QBuffer> <QButtonGroup> <QByteArray> <QByteArrayView>
    <QCheckBox> <QColor> <QComboBox> <QCoreApplication> <QDialog> <QDir> <QElapsedTimer> <QEvent>
    <QEventLoop> <QFile> <QFileDialog> <QFont> <QFontMetricsF> <QFrame> <QFuture>
    <QGraphicsOpacityEffect> <QHBoxLayout> <QHash> <QImage> <QJsonArray> <QJsonDocument> <QJsonObject>
    <QKeyEvent> <QLabel> <QLineEdit> <QList> <QListView> <QLocale> <QMenu> <QMetaObject> <QMouseEvent>
    <QNetworkAccessManager> <QNetworkReply> <QNetworkRequest> <QObject> <QPainter> <QPainterPath>
    <QPalette> <QPixmap> <QPlainTextEdit> <QPointF> <QPointer> <QProcess> <QProgressBar> <QPushButton>
    <QRectF> <QRegion> <QRegularExpression> <QScreen> <QScrollArea> <QScrollBar> <QSettings>
    <QSignalBlocker> <QSize> <QSizeF> <QSlider> <QSpinBox> <QStackedWidget> <QStandardPaths>
    <QStaticText> <QString> <QStringDecoder> <QStringList> <QTcpServer> <QTcpSocket> <QTemporaryDir>
    <QTextLayout> <QThread> <QTimer> <QToolButton> <QUrl> <QUrlQuery> <QUuid> <QVBoxLayout>
    <QVariantAnimation> <QWheelEvent> <QWidget> <QtConcurrent/QtConcurrentRun>
    <qcoro/qcorofuture.h> <qcoro/qcorotask.h>)

option(ORVANE_PRECOMPILED_HEADERS "Compile every unit with the shared precompiled headers in front" ON)

# GLib's headers name members `signals`, which Qt's headers make a keyword: a unit that includes
# them is compiled on its own, without the precompiled Qt headers in front and outside any batch.
function(orvane_glib_units target out)
    get_target_property(sources ${target} SOURCES)
    get_target_property(folder ${target} SOURCE_DIR)
    set(found)
    foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder} OUTPUT_VARIABLE path)
        if(path MATCHES "\\.(cpp|cc)$" AND EXISTS ${path})
            file(STRINGS ${path} glib REGEX "^#include <(libsecret|glib|gio)")
            if(glib)
                list(APPEND found ${path})
            endif()
        endif()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

if(NOT ORVANE_PRECOMPILED_HEADERS)
    function(orvane_precompiled target kind)
    endfunction()
    return()
endif()

add_library(precompiled_usage INTERFACE)
# GLib's and GoogleTest's flags bring -pthread (it defines _REENTRANT) to most units: to all, then.
# A precompiled header the compiler cannot use says so instead of silently costing the time.
target_compile_options(precompiled_usage INTERFACE -pthread -Winvalid-pch)
target_link_libraries(precompiled_usage INTERFACE
    Qt6::Widgets Qt6::Network Qt6::DBus Qt6::Concurrent QCoro::Core QCoro::Network Boost::json Boost::headers)

add_library(precompiled_app STATIC ${PROJECT_SOURCE_DIR}/cmake/Precompiled.cpp)
target_link_libraries(precompiled_app PRIVATE precompiled_usage)
target_precompile_headers(precompiled_app PRIVATE ${orvane_precompiled_headers})

add_library(precompiled_tests STATIC ${PROJECT_SOURCE_DIR}/cmake/Precompiled.cpp)
target_link_libraries(precompiled_tests PRIVATE precompiled_usage GTest::gmock GTest::gtest)
target_precompile_headers(precompiled_tests PRIVATE ${orvane_precompiled_headers} <gtest/gtest.h> <gmock/gmock.h>)

# `kind` is app or tests.
function(orvane_precompiled target kind)
    target_link_libraries(${target} PRIVATE precompiled_usage)
    if(kind STREQUAL "tests")
        target_link_libraries(${target} PRIVATE GTest::gmock GTest::gtest)
    endif()
    target_precompile_headers(${target} REUSE_FROM precompiled_${kind})
    orvane_glib_units(${target} glib)
    if(glib)
        set_source_files_properties(${glib} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
endfunction()
