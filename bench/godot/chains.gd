# The quiet power-puzzle chains of bench/chain_bench.cpp in GDScript, for Godot 3's headless
# server: N chains of fuse box (three fuse slots), electric panel (three plug slots), plug
# puzzle, door with handle and door listener, as nodes in the scene tree; the box, the panel,
# the puzzle and the listener run every frame in _process, with the same reads and state
# changes as the hand-written C++ chains (a log line kept on each power change). The power is
# toggled every 10 frames by writing the fuse slots' flags. Prints the median frame time and
# the median time of the chains' processing within a frame.
#
# "logic" builds only the nodes the logic reads. "scene" builds the chain scene of the C++
# benchmark: every node placed where the scene file puts its object, and a static body with
# a box shape of the same size wherever the scene file has a box collider (the fuse box, the
# electric panel, the door and its handle); run it with --fixed-fps 90 and physics at 50 steps
# a second, the engine's frame and physics rates.
#
#   godot3-server --no-window [--fixed-fps 90] -s bench/godot/chains.gd -- <chains> <frames> [logic|scene]
extends SceneTree

class Socket extends Spatial:
	var enabled = false

class Handle extends Spatial:
	var enabled = false

class FuseSlot extends Spatial:
	var socket = null
	var is_powered = false

class PuzzleSlot extends Spatial:
	var socket = null
	var is_correct = false

class Door extends Spatial:
	var handle = null

class FuseBox extends Spatial:
	var slots = []
	var required = 3
	var is_powered = false
	var last_state = false
	var journal = null
	func _process(_delta):
		var count = 0
		for s in slots:
			if s.is_powered:
				count += 1
		is_powered = count >= required
		if is_powered != last_state:
			journal.write("FUSE BOX POWER ON" if is_powered else "FUSE BOX POWER OFF")
			last_state = is_powered

class ElectricPanel extends Spatial:
	var fuse_box = null
	var sockets = []
	var is_powered = false
	var last = false
	var journal = null
	func _process(_delta):
		var powered = fuse_box != null and fuse_box.is_powered
		is_powered = powered
		if powered == last:
			return
		for s in sockets:
			s.enabled = powered
		journal.write("ELECTRIC PANEL POWERED" if powered else "ELECTRIC PANEL UNPOWERED")
		last = powered

class PlugPuzzle extends Spatial:
	var panel = null
	var slots = []
	var door = null
	var unlocked = false
	func _process(_delta):
		if panel == null or not panel.is_powered:
			return
		for s in slots:
			if not s.is_correct:
				return
		if unlocked:
			return
		door.handle.enabled = true
		unlocked = true

class DoorListener extends Spatial:
	var door = null
	var last_state = false
	var journal = null
	func _process(_delta):
		var now = door != null and door.handle != null and door.handle.enabled
		if now and not last_state:
			journal.write("door unlocked")
		last_state = now

# The first and the last node of the tree: the time from one's _process to the other's is
# the chains' processing within the frame.
class Mark extends Node:
	var clock = null
	var is_start = false
	func _process(_delta):
		clock.mark(is_start)

class Clock:
	var started = 0
	var ticks = []
	var counting = false
	func mark(is_start):
		var now = OS.get_ticks_usec()
		if is_start:
			started = now
		elif counting:
			ticks.append(now - started)

class Journal:
	var lines = []
	func write(text):
		lines.append(text)
		if lines.size() > 4096:
			lines.clear()

var chains = 1000
var frames = 2000
var warmup = 100
var frame = 0
var power = false
var fuse_slots = []
var last_usec = 0
var times = []
var journal = Journal.new()
var clock = Clock.new()
var with_scene = false

func add(parent, node):
	parent.add_child(node)
	return node

# At `position` in its parent's frame; with the scene, a static body with a box shape of
# `size` too (a zero size: none).
func place(parent, node, position, size = Vector3.ZERO):
	add(parent, node)
	if not with_scene:
		return node
	node.translation = position
	if size != Vector3.ZERO:
		var body = add(node, StaticBody.new())
		var shape = BoxShape.new()
		shape.extents = size / 2
		add(body, CollisionShape.new()).shape = shape
	return node

func build_chain(root, k, side):
	var x = 4.0 * (k % side)
	var z = 3.0 * (k / side)
	var box = place(root, FuseBox.new(), Vector3(x, 1.4, z), Vector3(0.7, 0.5, 0.1))
	box.journal = journal
	for i in range(1, 4):
		var slot = place(box, FuseSlot.new(), Vector3(-0.4 + 0.2 * i, 0, -0.1))
		slot.socket = add(slot, Socket.new())
		box.slots.append(slot)
		fuse_slots.append(slot)
	var panel = place(root, ElectricPanel.new(), Vector3(x + 1.2, 1.4, z), Vector3(0.7, 0.5, 0.1))
	panel.fuse_box = box
	panel.journal = journal
	var puzzle = place(root, PlugPuzzle.new(), Vector3.ZERO)
	puzzle.panel = panel
	for i in range(1, 4):
		var slot = place(panel, PuzzleSlot.new(), Vector3(-0.4 + 0.2 * i, 0, -0.1))
		slot.socket = add(slot, Socket.new())
		puzzle.slots.append(slot)
	var door = place(root, Door.new(), Vector3(x + 2.4, 1.0, z), Vector3(0.9, 2.0, 0.06))
	door.handle = place(door, Handle.new(), Vector3(-0.35, 0, -0.06), Vector3(0.12, 0.03, 0.03))
	puzzle.door = door
	var listener = add(door, DoorListener.new())
	listener.door = door
	listener.journal = journal

func _initialize():
	var args = OS.get_cmdline_args()
	var rest = []
	for a in args:
		if a.is_valid_integer():
			rest.append(int(a))
	if rest.size() > 0:
		chains = rest[0]
	if rest.size() > 1:
		frames = rest[1]
	with_scene = "scene" in args
	Engine.target_fps = 0
	OS.low_processor_usage_mode = false
	OS.low_processor_usage_mode_sleep_usec = 0
	var start = add(root, Mark.new())
	start.clock = clock
	start.is_start = true
	var side = 1
	while side * side < chains:
		side += 1
	for k in range(chains):
		build_chain(root, k, side)
	add(root, Mark.new()).clock = clock

func _idle(_delta):
	var now = OS.get_ticks_usec()
	if frame > warmup:
		times.append(now - last_usec)
	last_usec = now
	if frame % 10 == 0:
		power = not power
		for s in fuse_slots:
			s.is_powered = power
	clock.counting = frame > warmup
	frame += 1
	if frame < frames:
		return false
	times.sort()
	clock.ticks.sort()
	print("chains %d (%s): median frame %d us, median chain processing %d us, over %d frames" %
		[chains, "scene" if with_scene else "logic", times[times.size() / 2], clock.ticks[clock.ticks.size() / 2], times.size()])
	quit()
	return true
