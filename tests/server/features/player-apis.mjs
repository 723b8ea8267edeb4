// Stand-ins of the two outside players' interfaces, which cannot be reached here: the video site's
// IFrame Player API (`YT.Player`) and the audio site's Widget API (`SC.Widget`), with the same
// public methods and events as the sites' own, over a simulated clock instead of real media. The
// app's player host loads them from here when its windows name this server's origin under
// "velmorin_player_api_origin"; the audio widget's frame loads a blank page of this server.
//
// Scripting through `state.playerApis`: `durationSeconds` (every track's length), `errors` (video id
// -> the error code the video player reports once it is ready). In a player's frame,
// `window.standIn` tells tests what a listener hears and lets them act as the player's own
// controls: position(), playing(), heard() (the level heard: 0 while paused or muted), videoId(),
// index() (the widget's track of its set), commands, finish(), userPause(), userPlay().

const VIDEO_API = String.raw`(() => {
const cfg = %CFG%;
const commands = [];
class Player {
  constructor(target, options) {
    const holder = typeof target === 'string' ? document.getElementById(target) : target;
    this.box = document.createElement('div');
    this.box.id = holder.id;
    this.box.className = 'stand-in-video';
    holder.replaceWith(this.box);
    const vars = options.playerVars || {};
    this.events = options.events || {};
    this.id = options.videoId;
    this.base = 0;
    this.startedAt = null;
    this.volume = 100;
    this.muted = vars.mute === 1;
    this.state = -1;
    this.gone = false;
    this.tick = setInterval(() => {
      if (this.startedAt !== null && this.position() >= cfg.durationSeconds) {
        this.base = cfg.durationSeconds;
        this.startedAt = null;
        this.emit(0);
      }
    }, 100);
    const self = this;
    window.standIn = {
      position: () => self.position(), playing: () => self.startedAt !== null,
      heard: () => (self.startedAt === null || self.muted ? 0 : self.volume), videoId: () => self.id, index: () => 0, commands,
      finish() { self.base = cfg.durationSeconds; if (self.startedAt !== null) self.startedAt = Date.now(); },
      userPause: () => self.pauseVideo(), userPlay: () => self.playVideo(),
    };
    setTimeout(() => {
      if (this.gone) return;
      this.events.onReady?.({ target: this });
      if (vars.autoplay === 1) this.playVideo();
      this.failIfRefused();
    }, 50);
  }
  position() { return Math.min(cfg.durationSeconds, this.base + (this.startedAt === null ? 0 : (Date.now() - this.startedAt) / 1000)); }
  emit(state) { this.state = state; setTimeout(() => { if (!this.gone) this.events.onStateChange?.({ target: this, data: state }); }, 0); }
  failIfRefused() { const code = cfg.errors[this.id]; if (code) setTimeout(() => this.events.onError?.({ target: this, data: code }), 50); }
  playVideo() { commands.push('play'); if (this.startedAt !== null) return; this.startedAt = Date.now(); this.emit(1); }
  pauseVideo() { commands.push('pause'); if (this.startedAt === null) return; this.base = this.position(); this.startedAt = null; this.emit(2); }
  seekTo(seconds) { commands.push('seek'); this.base = Math.max(0, Math.min(cfg.durationSeconds, Number(seconds) || 0)); if (this.startedAt !== null) this.startedAt = Date.now(); }
  setVolume(volume) { commands.push('volume'); this.volume = Math.max(0, Math.min(100, Number(volume))); }
  getVolume() { return this.volume; }
  mute() { commands.push('mute'); this.muted = true; }
  unMute() { commands.push('unmute'); this.muted = false; }
  isMuted() { return this.muted; }
  loadVideoById(id) { commands.push('load'); this.id = String(id); this.base = 0; this.startedAt = null; this.playVideo(); this.failIfRefused(); }
  getCurrentTime() { return this.position(); }
  getDuration() { return cfg.durationSeconds; }
  getPlayerState() { return this.state; }
  destroy() { this.gone = true; this.startedAt = null; clearInterval(this.tick); this.box.remove(); }
}
window.YT = { Player, PlayerState: { UNSTARTED: -1, ENDED: 0, PLAYING: 1, PAUSED: 2, BUFFERING: 3, CUED: 5 } };
if (typeof window.onYouTubeIframeAPIReady === 'function') window.onYouTubeIframeAPIReady();
})();`;

const AUDIO_API = String.raw`(() => {
const cfg = %CFG%;
const Events = { READY: 'ready', PLAY: 'play', PAUSE: 'pause', FINISH: 'finish', ERROR: 'error', SEEK: 'seek', PLAY_PROGRESS: 'playProgress', LOAD_PROGRESS: 'loadProgress' };
const widgets = new WeakMap();
function Widget(frame) {
  if (widgets.has(frame)) return widgets.get(frame);
  const query = new URL(frame.src).searchParams;
  // A set of the site plays three tracks one after another; anything else is one track.
  const sounds = /\/sets\//.test(query.get('url') || '') ? 3 : 1;
  const length = () => cfg.durationSeconds * 1000;
  const handlers = {};
  const commands = [];
  let index = 0;
  let base = 0;
  let startedAt = null;
  let volume = 100;
  const position = () => Math.min(length(), base + (startedAt === null ? 0 : Date.now() - startedAt));
  const fire = (event) => setTimeout(() => { for (const fn of handlers[event] || []) fn(); }, 0);
  const start = () => { if (startedAt !== null) return; startedAt = Date.now(); fire(Events.PLAY); };
  const stop = () => { if (startedAt === null) return; base = position(); startedAt = null; fire(Events.PAUSE); };
  const moveTo = (i) => { index = i; base = 0; startedAt = Date.now(); fire(Events.PLAY); };
  const widget = {
    bind(event, fn) { (handlers[event] ||= []).push(fn); },
    unbind(event) { delete handlers[event]; },
    play() { commands.push('play'); start(); },
    pause() { commands.push('pause'); stop(); },
    toggle() { if (startedAt === null) start(); else stop(); },
    seekTo(ms) { commands.push('seek'); base = Math.max(0, Math.min(length(), Number(ms) || 0)); if (startedAt !== null) startedAt = Date.now(); fire(Events.SEEK); },
    setVolume(v) { commands.push('volume'); volume = Math.max(0, Math.min(100, Number(v))); },
    getVolume(done) { done(volume); },
    getPosition(done) { done(position()); },
    getDuration(done) { done(length()); },
    next() { commands.push('next'); if (index + 1 < sounds) moveTo(index + 1); },
    prev() { commands.push('prev'); if (index > 0) moveTo(index - 1); },
    skip(i) { if (i >= 0 && i < sounds) moveTo(i); },
    getSounds(done) { done(Array.from({ length: sounds }, (_, i) => ({ id: i + 1 }))); },
    getCurrentSound(done) { done({ id: index + 1 }); },
    getCurrentSoundIndex(done) { done(index); },
    isPaused(done) { done(startedAt === null); },
  };
  setInterval(() => {
    if (startedAt === null || position() < length()) return;
    if (index + 1 < sounds) return moveTo(index + 1);
    base = length();
    startedAt = null;
    fire(Events.FINISH);
  }, 100);
  window.standIn = {
    position: () => position() / 1000, playing: () => startedAt !== null, heard: () => (startedAt === null ? 0 : volume),
    videoId: () => null, index: () => index, commands,
    finish() { base = length(); if (startedAt !== null) startedAt = Date.now(); },
    userPause: stop, userPlay: start,
  };
  // The site's widget answers its API's handshake once its frame runs; here, a moment later.
  setTimeout(() => { fire(Events.READY); if (query.get('auto_play') === 'true') setTimeout(start, 10); }, 100);
  widgets.set(frame, widget);
  return widget;
}
Widget.Events = Events;
window.SC = { Widget };
})();`;

const WIDGET_PAGE = '<!doctype html><html><head><meta charset="utf-8"><title>widget</title></head><body>widget</body></html>';

export default function playerApis({ state }) {
  state.playerApis = { durationSeconds: 600, errors: {} };
  const script = (source) => () => ({
    type: 'text/javascript; charset=utf-8',
    body: source.replace('%CFG%', JSON.stringify(state.playerApis).replace(/</g, '\\u003c')),
  });
  return {
    pages: {
      '/player-apis/youtube/iframe_api': script(VIDEO_API),
      '/player-apis/soundcloud/api.js': script(AUDIO_API),
      '/player-apis/soundcloud/player/': () => ({ type: 'text/html; charset=utf-8', body: WIDGET_PAGE }),
    },
  };
}
