import QtQuick
import QtQuick.Layouts

Rectangle {
    required property QtObject theme

    Layout.fillWidth: true
    implicitHeight: 1
    color: theme.hairline
    Accessible.ignored: true
}
