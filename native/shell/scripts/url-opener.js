// Links that ask for a new window (target _blank, or Ctrl/Shift held) open in the system browser.
{
  const SCHEMES = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find((node) => node instanceof HTMLAnchorElement);
    if (!link || !link.href) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try { url = new URL(link.href); } catch (_) { return; }
    if (!SCHEMES.includes(url.protocol)) return;
    event.preventDefault();
    op('opener:open_url', '', { url: url.href }).catch(() => {});
  });
}
