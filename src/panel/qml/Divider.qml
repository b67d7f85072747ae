import QtQuick
import QtQuick.Layouts
import Brisvale.Panel

Rectangle {
    required property Theme theme

    Layout.fillWidth: true
    implicitHeight: 1
    color: theme.hairline
    Accessible.ignored: true
}
