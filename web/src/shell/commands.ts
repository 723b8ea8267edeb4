// The shell's commands, by name: each one's arguments and its answer on success. `invoke` and
// `fire` take only these names, so a misspelt command does not compile.

/** One remote mouse or keyboard action for `inject_input_event`. */
export interface RemoteInputEvent {
  kind: 'move' | 'down' | 'up' | 'wheel' | 'keydown' | 'keyup';
  x?: number;
  y?: number;
  button?: 'left' | 'middle' | 'right';
  /** A key name or one character. */
  key?: string;
  deltaY?: number;
}

type NoArgs = undefined;

export interface ShellCommands {
  /** The process ends. */
  quit_app: { args: NoArgs; answer: never };
  os_perf_tier: { args: NoArgs; answer: string };
  show_main_window: { args: NoArgs; answer: null };
  /** The built-in chat server's base URL. */
  default_server_url: { args: NoArgs; answer: string };
  accessibility_trusted: { args: NoArgs; answer: boolean };
  open_accessibility_settings: { args: NoArgs; answer: null };
  /** True when the user chose "Quit". */
  confirm_quit: { args: NoArgs; answer: boolean };
  set_window_pinned: { args: { pinned: boolean }; answer: null };
  /** False when another instance holds the account's lock. */
  acquire_login_lock: { args: { username: string }; answer: boolean };
  release_login_lock: { args: NoArgs; answer: null };
  /** The saved password, or null. */
  get_saved_password: { args: { username: string }; answer: string | null };
  save_saved_password: { args: { username: string; password: string }; answer: null };
  delete_saved_password: { args: { username: string }; answer: null };
  /** The full path of the saved file. */
  save_image_to_downloads: { args: { url: string }; answer: string };
  inject_input_event: { args: { event: RemoteInputEvent }; answer: null };
  /**
   * A remote control session of this window starts or ends. While one runs the shell holds the
   * stop keys on the whole display; its end releases every button the session's input holds.
   * True when the stop keys are held.
   */
  set_remote_control_active: { args: { active: boolean }; answer: boolean };
  /** On success the process ends. */
  download_and_install_update: { args: { url: string }; answer: never };
}

export type ShellCommand = keyof ShellCommands;
export type CommandArgs<C extends ShellCommand> = ShellCommands[C]['args'];
export type CommandAnswer<C extends ShellCommand> = ShellCommands[C]['answer'];
/** The arguments part of a call: nothing for a command without arguments. */
export type CommandCallArgs<C extends ShellCommand> = CommandArgs<C> extends NoArgs ? [] : [args: CommandArgs<C>];
