import QtQuick
import Brisvale.Panel

// A frame floating over the panel's window next to the item that opened it, closed by a press
// outside it or by Escape. Whoever opens it makes it and lets it go on `closed`.
FocusScope {
    id: popover

    required property Theme theme
    required property Item anchorItem
    property real frameWidth: anchorItem.width
    property bool preferAbove: false
    default property alias content: body.data
    signal closed

    // Over everything in the window, but kept to the sheet: where a compositor draws the shadow
    // the window is wider than the sheet, and past the sheet it may run off the screen.
    readonly property Item sheet: {
        let item = anchorItem;
        while (item.parent && item.parent !== anchorItem.Window.contentItem)
            item = item.parent;
        return item;
    }
    parent: anchorItem.Window.contentItem
    x: sheet.x
    y: sheet.y
    width: sheet.width
    height: sheet.height
    z: 1000
    focus: true
    LayoutMirroring.enabled: theme.rightToLeft
    LayoutMirroring.childrenInherit: true
    Keys.onEscapePressed: {
        popover.anchorItem.forceActiveFocus();
        popover.closed();
    }
    Component.onCompleted: forceActiveFocus()

    // The wheel stays with the open list: the page behind must not move away from under it.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: popover.closed()
        onWheel: wheel => wheel.accepted = true
    }

    Rectangle {
        id: frame
        readonly property point origin: popover.anchorItem.mapToItem(popover.parent, 0, 0)
        readonly property real below: origin.y + popover.anchorItem.height + 4
        readonly property real above: origin.y - height - 4
        readonly property bool fitsBelow: below + height <= popover.height - 6
        readonly property bool fitsAbove: above >= 6

        width: popover.frameWidth
        height: Math.min(body.childrenRect.height + 8, popover.height - 12)
        x: {
            const leading = popover.LayoutMirroring.enabled ? origin.x + popover.anchorItem.width - width : origin.x;
            return Math.max(6, Math.min(leading, popover.width - width - 6));
        }
        y: (popover.preferAbove ? fitsAbove || !fitsBelow : !fitsBelow && fitsAbove) ? Math.max(6, above) : Math.min(below, popover.height - height - 6)
        radius: 8
        color: popover.theme.popupFill
        border.color: popover.theme.cardOutline
        clip: true

        // Presses inside the frame stay in it.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = true
        }
        Item {
            id: body
            anchors.fill: parent
            anchors.topMargin: 4
            anchors.bottomMargin: 4
        }
    }
}
