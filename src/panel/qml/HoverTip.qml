import QtQuick
import Brisvale.Panel

// A short text over the window, shown once the pointer has rested on its target for a moment.
Item {
    id: tip

    required property Theme theme
    required property Item target
    property string text
    property bool hovering

    Timer {
        interval: 600
        running: tip.hovering && tip.text.length > 0
        onTriggered: bubble.active = true
    }
    onHoveringChanged: if (!hovering) bubble.active = false

    Loader {
        id: bubble
        active: false
        sourceComponent: Rectangle {
            objectName: "hoverTip"
            // Over everything else in the window, not clipped by a scrolling page.
            parent: tip.target.Window.contentItem
            readonly property point origin: tip.target.mapToItem(parent, 0, 0)
            z: 1000
            width: label.width + 16
            height: label.height + 8
            x: Math.max(4, Math.min(origin.x + (tip.target.width - width) / 2, parent.width - width - 4))
            y: origin.y - height - 6 >= 4 ? origin.y - height - 6 : origin.y + tip.target.height + 6
            radius: 6
            color: tip.theme.popupFill
            border.color: tip.theme.cardOutline
            Text {
                id: label
                objectName: "hoverTipText"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, 260)
                text: tip.text
                color: tip.theme.primary
                font.pixelSize: 11
                wrapMode: Text.Wrap
            }
        }
    }
}
