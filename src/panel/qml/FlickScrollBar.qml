import QtQuick
import Brisvale.Panel

// The thin bar beside a scrolling page or list: where the view is, with a handle to drag. Shown
// only while there is more to see than fits.
Item {
    id: bar

    required property Theme theme
    required property Flickable flickable
    // What it scrolls, for screen readers.
    property string name

    width: 10
    visible: flickable.contentHeight > flickable.height + 1
    Accessible.role: Accessible.ScrollBar
    Accessible.name: name
    // Pointer only: the keyboard scrolls by moving through the controls.
    Accessible.focusable: false

    function scrollTo(handleTop) {
        const free = height - handle.height;
        const fraction = free > 0 ? Math.max(0, Math.min(handleTop / free, 1)) : 0;
        flickable.contentY = flickable.originY + fraction * (flickable.contentHeight - flickable.height);
    }

    Rectangle {
        id: handle
        anchors.horizontalCenter: parent.horizontalCenter
        y: bar.flickable.visibleArea.yPosition * bar.height
        width: dragArea.containsMouse || dragArea.pressed ? 6 : 4
        height: Math.max(20, bar.flickable.visibleArea.heightRatio * bar.height)
        radius: width / 2
        color: bar.theme.tertiary
        opacity: dragArea.pressed ? 0.9 : 0.6
    }
    MouseArea {
        id: dragArea
        property real grab: 0
        anchors.fill: parent
        hoverEnabled: true
        onPressed: mouse => {
            const onHandle = mouse.y >= handle.y && mouse.y <= handle.y + handle.height;
            grab = onHandle ? mouse.y - handle.y : handle.height / 2;
            bar.scrollTo(mouse.y - grab);
        }
        onPositionChanged: mouse => { if (pressed) bar.scrollTo(mouse.y - grab); }
    }
}
