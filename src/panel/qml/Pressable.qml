import QtQuick
import Brisvale.Panel

// What every button of the panel shares: pointer and keyboard presses, hover, a focus ring, a
// tooltip, and the press action for screen readers. Its looks come from what builds on it.
Item {
    id: control

    required property Theme theme
    property string text
    property string tooltip
    property font font
    property real focusRadius: 6
    readonly property bool hovered: pointer.containsMouse
    readonly property bool down: pointer.pressed || keyPressed
    property bool keyPressed: false
    // While what the control opened covers the place the tip would show.
    property bool tooltipSuppressed: false
    signal clicked

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: text.length > 0 ? text : tooltip
    Accessible.focusable: true
    Accessible.focused: activeFocus
    Accessible.onPressAction: if (enabled) clicked()

    function activates(event) {
        return event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter;
    }
    Keys.onPressed: event => {
        if (activates(event)) {
            event.accepted = true;
            if (!event.isAutoRepeat)
                keyPressed = true;
        }
    }
    Keys.onReleased: event => {
        if (activates(event) && keyPressed) {
            event.accepted = true;
            keyPressed = false;
            clicked();
        }
    }
    onActiveFocusChanged: if (!activeFocus) keyPressed = false

    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        onClicked: control.clicked()
    }
    // Two points clear of the control, so it shows around a sand button as well as on the sheet.
    Rectangle {
        objectName: "focusRing"
        anchors.fill: parent
        anchors.margins: -4
        z: 1
        radius: control.focusRadius + 4
        color: "transparent"
        border.width: 2
        border.color: control.theme.focusRing
        visible: control.activeFocus
    }
    Loader {
        active: control.tooltip.length > 0 && control.hovered && !control.tooltipSuppressed
        sourceComponent: HoverTip {
            theme: control.theme
            target: control
            text: control.tooltip
            hovering: !control.down
        }
    }
}
